# What a system-wide install adds for desktops and for packagers, and the Debian package that
# scripts/package.sh makes of the whole install (CPack's DEB generator, which installs into a
# staging folder with the prefix /usr).

# The standalone app in desktop menus, and the documents every Debian package carries. The icon is
# the Intensity knob, cut once from the snapshot in docs/pedal@2x.png.
install(FILES packaging/qx5.desktop DESTINATION share/applications)
install(FILES packaging/qx5.png DESTINATION share/icons/hicolor/256x256/apps)
install(FILES README.md packaging/copyright DESTINATION "${QX5_DOC_DIR}")

# Debian keeps changelogs compressed, without a time stamp so that the package is reproducible.
find_program(QX5_GZIP gzip REQUIRED)
set(QX5_CHANGELOG_GZ "${CMAKE_CURRENT_BINARY_DIR}/changelog.gz")
add_custom_command(OUTPUT "${QX5_CHANGELOG_GZ}"
    COMMAND "${QX5_GZIP}" -9nc "${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog" > "${QX5_CHANGELOG_GZ}"
    DEPENDS packaging/changelog)
add_custom_target(qx5_changelog ALL DEPENDS "${QX5_CHANGELOG_GZ}")
install(FILES "${QX5_CHANGELOG_GZ}" DESTINATION "${QX5_DOC_DIR}")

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
set(CPACK_STRIP_FILES ON)
# dpkg-shlibdeps looks for libraries of the architecture it is told; a cross build's are arm64's.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/CPackDebianHost.cmake")
include(CPack)

# Everything the install step copies, so that a package build makes that and nothing else.
add_custom_target(qx5_installed_files)
add_dependencies(qx5_installed_files QX5_VST3 QX5_LV2 QX5_Standalone qx5-render qx5_vst3_presets qx5_changelog)
