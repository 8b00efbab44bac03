# Run by the install step. With --strip (the package build strips), the binaries inside the
# installed plug-in bundles are stripped too: the install step strips the programs it installs as
# targets, but the plug-ins are installed as bundle folders.
if(CMAKE_INSTALL_DO_STRIP)
    foreach(bundle IN LISTS QX5_INSTALLED_BUNDLES)
        if(NOT IS_ABSOLUTE "${bundle}")
            set(bundle "${CMAKE_INSTALL_PREFIX}/${bundle}")
        endif()
        file(GLOB_RECURSE binaries "$ENV{DESTDIR}${bundle}/${QX5_BUNDLE_BINARY_PATTERN}")
        foreach(binary IN LISTS binaries)
            execute_process(COMMAND "${QX5_STRIP}" --strip-unneeded "${binary}" COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endforeach()
endif()
