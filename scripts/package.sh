#!/usr/bin/env bash
# Builds the release packages into dist/: the Debian packages qx5_<version>_amd64.deb natively and
# qx5_<version>_arm64.deb with Debian's cross toolchain and arm64 libraries from multiarch, each
# with its debug symbols beside it in qx5-dbgsym_<version>_<arch>.ddeb; and for Windows x86-64,
# with MinGW-w64, the installer qx5_<version>_win64.msi and the same files in qx5_<version>_win64.zip.
#   scripts/package.sh                    all three
#   scripts/package.sh amd64 win64        some of them (arm64 likewise)
# Each has a build folder of its own, in which only what the packages hold is built:
# build-deb-amd64 (configured for /usr), and build-arm64 and build-win64, which the test command
# also uses for the cross builds' tests. The cross builds run at the lowest priority, so that they
# only take idle CPU.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/environment.sh"
jobs="$(nproc)"
architectures=("$@")
[ ${#architectures[@]} -gt 0 ] || architectures=(amd64 arm64 win64)
version="$(sed -n 's/^project(QX5 VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"

mkdir -p "$root/dist"
for arch in "${architectures[@]}"; do
    case "$arch" in
        amd64) build="$root/build-deb-amd64" run=() configure=(-DCMAKE_INSTALL_PREFIX=/usr) ;;
        arm64) build="$root/build-arm64" run=(nice -n 19)
               configure=(-DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake") ;;
        win64) build="$root/build-win64" run=(nice -n 19)
               configure=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/x86_64-w64-mingw32.cmake") ;;
        *) echo "usage: scripts/package.sh [amd64|arm64|win64]..." >&2; exit 2 ;;
    esac
    # The install step copies what is built without building everything first.
    "${run[@]}" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "${configure[@]}" >/dev/null
    "${run[@]}" cmake --build "$build" --parallel "$jobs" --target qx5_installed_files
    if [ "$arch" = win64 ]; then
        # The installer and the zip are made of the install step's staging folder, stripped.
        rm -rf "$build/stage"
        cmake --install "$build" --strip --prefix "$build/stage" >/dev/null
        bash "$root/scripts/windows-packages.sh" "$build/stage" "$version" "$root/dist"
        continue
    fi
    rm -rf "$build/deb"
    (cd "$build" && "${run[@]}" cpack -G DEB -B "$build/deb" >/dev/null)
    mv "$build"/deb/qx5_*_"$arch".deb "$build"/deb/qx5-dbgsym_*_"$arch".ddeb "$root/dist/"
done
ls -l "$root"/dist/qx5_"$version"_* "$root"/dist/qx5-dbgsym_* 2>/dev/null | awk '{ print $5, $NF }'
