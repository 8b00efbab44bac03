# Cross build for 64-bit ARM (Debian arm64) with Debian's cross toolchain (crossbuild-essential-arm64)
# and the :arm64 development packages from multiarch, which install beside the build machine's own:
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
# scripts/setup.sh installs everything this needs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Multiarch: libraries, CMake package configurations (the framework's among them) and pkg-config
# files of the target are all under /usr/lib/aarch64-linux-gnu, so searching that triplet's folders
# finds the arm64 copies and never the build machine's.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for the target's libraries")

# Programs built for the target (tests, and tools the build runs, such as the LV2 Turtle generator)
# run under user-mode emulation, through scripts/run-arm64.sh, which also ends what they leave
# behind. The arm64 C library and the program's libraries come from multiarch, so qemu needs no
# separate library root.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../../scripts/run-arm64.sh")

# The framework's CMake package is the build machine's. Debian's is the same for every architecture
# but for the paths of two build tools, and both are right that way: juceaide writes source files
# and runs on the build machine, and the LV2 helper is built from source for the target (and run
# under emulation). The arm64 copy of the package cannot be installed beside the build machine's
# anyway, as one of its dependencies (the web view's development files) is not multiarch.
execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH OUTPUT_VARIABLE QX5_BUILD_MULTIARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(JUCE_DIR "/usr/lib/${QX5_BUILD_MULTIARCH}/cmake/JUCE-7.0.5" CACHE PATH "The framework's CMake package")
