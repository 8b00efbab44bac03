# Cross build for Windows x86-64 with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix: its posix
# thread model is what std::thread needs):
#   cmake -S . -B build-win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake
# scripts/setup.sh installs the toolchain and Wine, and builds the static image and FLAC libraries
# that Debian's framework expects from the system into QX5_WINDOWS_LIBRARIES.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if("$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(qx5_cache_folder "$ENV{HOME}/.cache")
else()
    set(qx5_cache_folder "$ENV{XDG_CACHE_HOME}")
endif()
set(QX5_WINDOWS_LIBRARIES "${qx5_cache_folder}/qx5/mingw-w64" CACHE PATH
    "Where scripts/setup-windows-libraries.sh installed the static libraries for MinGW-w64")

# Libraries and headers of the target only: MinGW's own and the ones built by the set-up.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${QX5_WINDOWS_LIBRARIES}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${QX5_WINDOWS_LIBRARIES}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# The static zlib, not the import library of MinGW's zlib DLL.
set(ZLIB_USE_STATIC_LIBS ON)

# Programs built for the target (tests, and tools the build runs, such as the preset writer) run
# under Wine, in a quiet prefix of the build's own.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine.sh")

# The framework's CMake package is the build machine's: its helper juceaide writes source files and
# runs on the build machine.
set(JUCE_DIR "/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5" CACHE PATH "The framework's CMake package")
