# What the Windows build (cmake/toolchains/x86_64-w64-mingw32.cmake) adds to the plug-in library and
# to every program linked with it.

# Debian's framework takes its image codecs and zlib from the system, as the Linux build does; for
# Windows they are the static libraries that scripts/setup-windows-libraries.sh builds. A static
# libFLAC must be told so, which its pkg-config file does not do.
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
set_property(TARGET PkgConfig::FLAC APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS FLAC__NO_DLL)
# Every target from here on compiles the framework's graphics, its own or through the plug-in library.
link_libraries(PNG::PNG JPEG::JPEG ZLIB::ZLIB)

# Everything linked statically, the compiler's own runtime included, so that the plug-in and the
# programs need nothing but Windows' own DLLs.
add_link_options(-static)

# File properties (product, company, version) for a binary that the framework gives none: the
# plug-in's DLL and qx5-render (the standalone app gets the framework's own).
function(qx5_add_version_resource target description file_name file_type)
    set(QX5_RESOURCE_DESCRIPTION "${description}")
    set(QX5_RESOURCE_FILE_NAME "${file_name}")
    set(QX5_RESOURCE_FILE_TYPE "${file_type}")
    set(resource "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
    configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in" "${resource}" @ONLY)
    target_sources(${target} PRIVATE "${resource}")
endfunction()
