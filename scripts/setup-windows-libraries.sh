#!/usr/bin/env bash
# Builds the static libraries that the Windows build links and Debian's framework package leaves out
# (it uses the system's libjpeg, libpng and libFLAC in place of its bundled copies), for MinGW-w64,
# from Debian's own source packages, into the cache that the toolchain file names; and the test
# framework for the Windows tests, from the sources that Debian's libgtest-dev carries. Called by
# scripts/setup.sh after the packages are installed; quiet when the cache is already built by this
# version of the script.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
prefix="${XDG_CACHE_HOME:-$HOME/.cache}/qx5/mingw-w64"
stamp="$prefix/.built-by"
recipe="$(sha256sum "${BASH_SOURCE[0]}" | cut -d' ' -f1)"
[ "$(cat "$stamp" 2>/dev/null)" = "$recipe" ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
# apt-get source needs the source lists, which a stock Debian image leaves out.
sources=/etc/apt/sources.list.d/qx5-debian-sources.sources
if [ ! -f "$sources" ]; then
    printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: bookworm bookworm-updates" \
        "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" | "${sudo_cmd[@]}" tee "$sources" >/dev/null
    "${sudo_cmd[@]}" apt-get update -qq
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
apt-get source -qq libjpeg-turbo libpng1.6 flac >/dev/null 2>&1
rm -rf "$prefix"

build() { # source folder, then its CMake options
    local source="$1"
    shift
    cmake -S "$source" -B "$source/build-mingw" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/x86_64-w64-mingw32.cmake" \
        -DQX5_WINDOWS_LIBRARIES="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" -Wno-dev "$@" >/dev/null
    cmake --build "$source/build-mingw" >/dev/null
    cmake --install "$source/build-mingw" >/dev/null
}
# The framework's JPEG reader compiles against libjpeg's internals (JPEG_INTERNALS), which the
# library does not install, and takes libjpeg's type boolean from among libjpeg's own names, where
# the Windows configuration leaves it to the system's headers (it is the same type there).
build libjpeg-turbo-* -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
cp libjpeg-turbo-*/jpegint.h "$prefix/include/"
sed -i 's|^#define HAVE_BOOLEAN.*|&\ntypedef unsigned char boolean;|' "$prefix/include/jconfig.h"
build libpng1.6-* -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DZLIB_USE_STATIC_LIBS=ON
build flac-* -DBUILD_SHARED_LIBS=OFF -DWITH_OGG=OFF -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF
cp -r /usr/src/googletest googletest
build googletest -DBUILD_GMOCK=OFF
echo "$recipe" > "$stamp"
