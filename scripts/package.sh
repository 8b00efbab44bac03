#!/usr/bin/env bash
# Builds the release packages into dist/: the Debian packages qx5_<version>_amd64.deb natively and
# qx5_<version>_arm64.deb with Debian's cross toolchain and arm64 libraries from multiarch, each
# with its debug symbols beside it in qx5-dbgsym_<version>_<arch>.ddeb; and for Windows x86-64,
# with MinGW-w64, the installer qx5_<version>_win64.msi and the same files in qx5_<version>_win64.zip.
#   scripts/package.sh                    all three
#   scripts/package.sh amd64 win64        some of them (arm64 likewise)
#   scripts/package.sh --list amd64       builds nothing, only lists (below)
#   --dist FOLDER                         FOLDER in place of dist/
# It ends by listing the files that the targets make, with their sizes, and fails, naming them,
# when any is missing.
# Each has a build folder of its own, in which only what the packages hold is built:
# build-deb-amd64 (configured for /usr), and build-arm64 and build-win64, which the test command
# also uses for the cross builds' tests. The cross builds run at the lowest priority, so that they
# only take idle CPU.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
usage="usage: scripts/package.sh [--list] [--dist FOLDER] [amd64|arm64|win64]..."
refuse() { echo "scripts/package.sh: $1; $usage" >&2; exit 2; }

list_only=false
dist="$root/dist"
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
        --list) list_only=true ;;
        --dist) [ $# -ge 2 ] || refuse "--dist needs a folder"
                dist="$(realpath -m "$2")"
                shift ;;
        amd64|arm64|win64) targets+=("$1") ;;
        *) refuse "unknown target '$1'" ;;
    esac
    shift
done
[ ${#targets[@]} -gt 0 ] || targets=(amd64 arm64 win64)
version="$(sed -n 's/^project(QX5 VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"

# The files each target makes: the Debian package and its debug symbols, or the Windows installer
# and zip.
made_by() { # target
    case "$1" in
        amd64|arm64) echo "qx5_${version}_$1.deb qx5-dbgsym_${version}_$1.ddeb" ;;
        win64) echo "qx5_${version}_win64.msi qx5_${version}_win64.zip" ;;
    esac
}
list() { # target...
    local target file missing=()
    for target in "$@"; do
        for file in $(made_by "$target"); do
            if [ -f "$dist/$file" ]; then
                echo "$(stat -c %s "$dist/$file") $dist/$file"
            else
                missing+=("$file")
            fi
        done
    done
    [ ${#missing[@]} -eq 0 ] || { echo "scripts/package.sh: not in $dist: ${missing[*]}" >&2; return 1; }
}
if $list_only; then
    list "${targets[@]}" || exit 1
    exit 0
fi

source "$root/scripts/environment.sh" test
jobs="$(nproc)"
mkdir -p "$dist"
trap 'echo "scripts/package.sh: making the $arch packages failed (status $?): $BASH_COMMAND" >&2' ERR
for arch in "${targets[@]}"; do
    case "$arch" in
        amd64) build="$root/build-deb-amd64" run=() configure=(-DCMAKE_INSTALL_PREFIX=/usr) ;;
        arm64) build="$root/build-arm64" run=(nice -n 19)
               configure=(-DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake") ;;
        win64) build="$root/build-win64" run=(nice -n 19)
               configure=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/x86_64-w64-mingw32.cmake") ;;
    esac
    # The install step copies what is built without building everything first.
    "${run[@]}" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "${configure[@]}" >/dev/null
    "${run[@]}" cmake --build "$build" --parallel "$jobs" --target qx5_installed_files
    if [ "$arch" = win64 ]; then
        # The installer and the zip are made of the install step's staging folder, stripped.
        rm -rf "$build/stage"
        cmake --install "$build" --strip --prefix "$build/stage" >/dev/null
        bash "$root/scripts/windows-packages.sh" "$build/stage" "$version" "$dist"
        continue
    fi
    rm -rf "$build/deb"
    (cd "$build" && "${run[@]}" cpack -G DEB -B "$build/deb" >/dev/null)
    mv "$build"/deb/qx5_*_"$arch".deb "$build"/deb/qx5-dbgsym_*_"$arch".ddeb "$dist/"
done
trap - ERR
list "${targets[@]}" || exit 1
