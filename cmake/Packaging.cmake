# What a system-wide install adds for desktops and for packagers, and the Debian package that
# scripts/package.sh makes of the whole install (CPack's DEB generator, which installs into a
# staging folder with the prefix /usr).

# The standalone app in desktop menus, and the documents every Debian package carries. The icon is
# the Intensity knob, cut once from the snapshot in docs/pedal@2x.png.
install(FILES packaging/qx5.desktop DESTINATION share/applications)
install(FILES packaging/qx5.png DESTINATION share/icons/hicolor/256x256/apps)
install(FILES README.md packaging/copyright DESTINATION "${QX5_DOC_DIR}")

# Debian keeps changelogs and manual pages compressed, without a time stamp so that the package is
# reproducible.
find_program(QX5_GZIP gzip REQUIRED)
set(QX5_CHANGELOG_GZ "${CMAKE_CURRENT_BINARY_DIR}/changelog.gz")
add_custom_command(OUTPUT "${QX5_CHANGELOG_GZ}"
    COMMAND "${QX5_GZIP}" -9nc "${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog" > "${QX5_CHANGELOG_GZ}"
    DEPENDS packaging/changelog)
add_custom_target(qx5_changelog ALL DEPENDS "${QX5_CHANGELOG_GZ}")
install(FILES "${QX5_CHANGELOG_GZ}" DESTINATION "${QX5_DOC_DIR}")

# The software centres' description of the standalone app, with its release history; the plug-ins
# have no component type of their own (an add-on must name the one application it extends).
install(FILES packaging/it.velmor_audio.qx5.metainfo.xml DESTINATION share/metainfo)

# The programs' manual pages, written by help2man from their own --help and --version, so that page
# and program cannot drift apart. help2man dates a page from SOURCE_DATE_EPOCH when it is set (the
# scripts set it to the newest release's date), in the month of that moment in UTC.
find_program(QX5_HELP2MAN help2man REQUIRED)
set(QX5_MAN_FOLDER "${CMAKE_CURRENT_BINARY_DIR}/man")
set(QX5_MANUAL_PAGES)
function(qx5_add_manual_page target program summary)
    set(page "${QX5_MAN_FOLDER}/${program}.1")
    # help2man runs the program through the shell: the quotes keep paths with spaces whole, and a
    # cross build's program runs under its emulator.
    set(command "'$<TARGET_FILE:${target}>'")
    if(CMAKE_CROSSCOMPILING_EMULATOR)
        set(command "'${CMAKE_CROSSCOMPILING_EMULATOR}' ${command}")
    endif()
    add_custom_command(OUTPUT "${page}.gz"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${QX5_MAN_FOLDER}"
        COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC LC_ALL=C.UTF-8
                "${QX5_HELP2MAN}" --no-info --section 1 --name "${summary}" --output "${page}" "${command}"
        COMMAND "${QX5_GZIP}" -9nf "${page}"
        DEPENDS ${target}
        COMMENT "Writing the manual page of ${program}"
        VERBATIM)
    set(QX5_MANUAL_PAGES ${QX5_MANUAL_PAGES} "${page}.gz" PARENT_SCOPE)
endfunction()
qx5_add_manual_page(QX5_Standalone QX-5 "the QX-5 chorus and vibrato pedal as a program of its own")
qx5_add_manual_page(qx5-render qx5-render "run audio files through the QX-5 chorus and vibrato")
add_custom_target(qx5_manual_pages ALL DEPENDS ${QX5_MANUAL_PAGES})
install(FILES ${QX5_MANUAL_PAGES} DESTINATION share/man/man1)

# Debian's name for the target architecture; a cross build's differs from the build machine's.
set(QX5_DEBIAN_ARCHITECTURES "x86_64=amd64" "aarch64=arm64")
foreach(pair IN LISTS QX5_DEBIAN_ARCHITECTURES)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 processor)
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL processor)
        list(GET pair 1 QX5_DEBIAN_ARCHITECTURE)
    endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qx5)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "${QX5_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${QX5_VENDOR} <packages@velmor-audio.it>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chorus and vibrato effect pedal (VST3, LV2, standalone)")
set(CPACK_PACKAGE_DESCRIPTION
    "QX-5 is a chorus and vibrato effect with the face of a vintage effect pedal.\n"
    "The input is driven into a soft clipper, shaped by two tone sections and\n"
    "swept through a short delay line: a slow triangle for chorus, a faster\n"
    "sine for vibrato, with the dry and the swept sound on separate sides in\n"
    "stereo.\n"
    "\n"
    "This package holds the VST3 and LV2 plug-ins, the standalone app QX-5 for\n"
    "playing without a DAW, and qx5-render, which runs audio files through the\n"
    "effect from the command line.")
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.velmor-audio.it")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${QX5_DEBIAN_ARCHITECTURE}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Runtime dependencies read off the binaries' real needs by dpkg-shlibdeps, and the X11 libraries
# that the framework opens at run time for windows (dlopen, which dpkg-shlibdeps cannot see): without
# them the editor and the standalone app cannot show themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1")
# Debug symbols go to a package of their own, qx5-dbgsym (a .ddeb), as files named for each binary's
# build ID under /usr/lib/debug/.build-id, where debuggers and crash reporters look. CPack splits
# them off and strips the binaries itself, so the install step must leave them whole; the
# target's binary tools do it, which for a cross build are the cross toolchain's.
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_OBJCOPY_EXECUTABLE "${CMAKE_OBJCOPY}")
set(CPACK_READELF_EXECUTABLE "${CMAKE_READELF}")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/TrimBinaries.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/RepackDebugSymbols.cmake")
# dpkg-shlibdeps looks for libraries of the architecture it is told; a cross build's are arm64's.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/CPackDebianHost.cmake")
include(CPack)

# Everything the install step copies, so that a package build makes that and nothing else.
add_custom_target(qx5_installed_files)
add_dependencies(qx5_installed_files QX5_VST3 QX5_LV2 QX5_Standalone qx5-render qx5_vst3_presets qx5_changelog
    qx5_manual_pages qx5_manual)
