#!/usr/bin/env bash
# Builds the release Debian packages into dist/: qx5_<version>_amd64.deb natively and
# qx5_<version>_arm64.deb with Debian's cross toolchain and arm64 libraries from multiarch, each
# with its debug symbols beside it in qx5-dbgsym_<version>_<arch>.ddeb.
#   scripts/package.sh            both
#   scripts/package.sh amd64      one of them (arm64 likewise)
# Each architecture has a build folder of its own, configured for /usr, in which only what the
# package holds is built: build-deb-amd64, and build-arm64 (which the test command also uses for
# the arm64 unit tests). The cross build runs at the lowest priority, so it only takes idle CPU.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/environment.sh"
jobs="$(nproc)"
architectures=("$@")
[ ${#architectures[@]} -gt 0 ] || architectures=(amd64 arm64)

mkdir -p "$root/dist"
for arch in "${architectures[@]}"; do
    case "$arch" in
        amd64) build="$root/build-deb-amd64" run=() configure=() ;;
        arm64) build="$root/build-arm64" run=(nice -n 19)
               configure=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake") ;;
        *) echo "usage: scripts/package.sh [amd64|arm64]..." >&2; exit 2 ;;
    esac
    # The install step copies what is built without building everything first.
    "${run[@]}" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "${configure[@]}" >/dev/null
    "${run[@]}" cmake --build "$build" --parallel "$jobs" --target qx5_installed_files
    rm -rf "$build/deb"
    (cd "$build" && "${run[@]}" cpack -G DEB -B "$build/deb" >/dev/null)
    mv "$build"/deb/qx5_*_"$arch".deb "$build"/deb/qx5-dbgsym_*_"$arch".ddeb "$root/dist/"
done
ls -l "$root"/dist/qx5*.*deb | awk '{ print $5, $NF }'
