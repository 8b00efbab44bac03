# Run by CPack after it has made the packages: rebuilds the debug symbols package (.ddeb) into what
# Debian expects of one. CPack's lists the debug files' checksums under its staging folder's paths
# (which also leaks the build folder into the package); here they are listed by their paths in the
# package, the debug files are not executable, and the package's documents are a link to those of
# the package it belongs to, as in Debian's own -dbgsym packages.
set(debug_packages ${CPACK_PACKAGE_FILES})
list(FILTER debug_packages INCLUDE REGEX "\\.ddeb$")
foreach(package IN LISTS debug_packages)
    set(tree "${package}-contents")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND dpkg-deb --field "${package}" Package OUTPUT_VARIABLE name
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE "-dbgsym$" "" owner "${name}")

    file(GLOB_RECURSE debug_files RELATIVE "${tree}" "${tree}/usr/lib/debug/*")
    list(SORT debug_files)
    set(checksums "")
    foreach(debug_file IN LISTS debug_files)
        file(CHMOD "${tree}/${debug_file}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
        file(MD5 "${tree}/${debug_file}" checksum)
        string(APPEND checksums "${checksum}  ${debug_file}\n")
    endforeach()
    file(WRITE "${tree}/DEBIAN/md5sums" "${checksums}")
    file(MAKE_DIRECTORY "${tree}/usr/share/doc")
    file(CREATE_LINK "${owner}" "${tree}/usr/share/doc/${name}" SYMBOLIC)

    # dpkg-deb dates the files from SOURCE_DATE_EPOCH and orders them by name.
    execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build "${tree}" "${package}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${tree}")
endforeach()
