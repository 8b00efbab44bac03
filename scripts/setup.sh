#!/usr/bin/env bash
# Installs the Debian packages that a piece of QX-5's work needs, by set:
#   scripts/setup.sh build    building and installing the Linux plug-ins, the app and the renderer
#   scripts/setup.sh test     the build set and everything the test command and the packages need
#                             besides: the tests' tools, the arm64 and Windows cross builds (with the
#                             Windows libraries built from source and the Wine prefix), the package
#                             tools and checkers (the default)
# Idempotent: when everything is already there it prints nothing and changes nothing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
die() { echo "scripts/setup.sh: $*" >&2; exit 1; }
refuse() { echo "scripts/setup.sh: $*; usage: scripts/setup.sh [build|test]" >&2; exit 2; }

build_packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache
  # the framework (its CMake config, juceaide and the bundled VST3 SDK) and the development files
  # of what its modules in QX-5 compile against
  juce-modules-source juce-tools
  libasound2-dev libfreetype-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
  libxcomposite-dev libflac-dev libjpeg-dev libpng-dev
  # the LV2 standard's headers
  lv2-dev
  # the lettering's stand-in faces, embedded in the plug-in by the build
  fonts-texgyre fonts-dosis
  # the manual pages' writer
  help2man
)

test_packages=(
  # the sanitizer build
  clang libclang-rt-14-dev
  # tests: the test framework, a virtual display with a window manager for editor tests, a clean
  # sans-serif font; for the LV2 tests, the reference host library, its tools and the validator
  # (lv2_validate runs sordi's sord_validate); for the LV2 UI tests, the UI loader hosts use and
  # synthesised pointer input; the peer choruses the speed benchmark compares with (Calf's Multi
  # Chorus, Guitarix's stereo chorus)
  libgtest-dev xvfb xauth openbox fonts-dejavu-core fontconfig liblilv-dev lilv-utils sordi
  libsuil-dev libxtst-dev calf-plugins guitarix-lv2
  chromium # the manual's test opens the page in headless Chromium
  # Debian packages (scripts/package.sh): the package tools and the checkers (hardening-check comes
  # with devscripts; man-db renders the pages, appstream validates the software centres' metadata)
  dpkg-dev fakeroot lintian devscripts man-db appstream
  # the arm64 build: the cross toolchain, user-mode emulation for its programs, and the arm64
  # development files from multiarch of what the framework and the tests compile against (not the
  # framework's own arm64 package: its web-view dependency cannot sit beside the build machine's)
  crossbuild-essential-arm64 qemu-user-static
  libasound2-dev:arm64 libfreetype-dev:arm64 libx11-dev:arm64 libxext-dev:arm64 libxinerama-dev:arm64
  libxrandr-dev:arm64 libxcursor-dev:arm64 libxcomposite-dev:arm64 libgl-dev:arm64 libflac-dev:arm64
  libvorbis-dev:arm64 libjpeg-dev:arm64 libpng-dev:arm64 zlib1g-dev:arm64
  lv2-dev:arm64 liblilv-dev:arm64 libsuil-dev:arm64 libxtst-dev:arm64 libgtest-dev:arm64 pkg-config:arm64
  # the Windows build: MinGW-w64 with posix threads and its zlib, Wine to run the results with its
  # own Windows fonts and the X libraries its display driver loads (and xwininfo to see their
  # windows), and the installer's and the zip's tools, faketime to date the installer
  # (scripts/setup-windows-libraries.sh builds the rest)
  g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine wine64 fonts-wine
  libxrender1 libxrandr2 libxi6 libxcursor1 libxcomposite1 libxinerama1 libxfixes3 libxxf86vm1 x11-utils
  wixl msitools zip unzip faketime
)

set_name="${1:-test}"
[ $# -le 1 ] || refuse "one set at most, not: $*"
case "$set_name" in
  build) packages=("${build_packages[@]}") ;;
  test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  *) refuse "no set named '$set_name'" ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing ${#missing[@]} Debian packages for the $set_name set"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  if [[ " ${missing[*]}" == *:arm64* ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    "${sudo_cmd[@]}" dpkg --add-architecture arm64 || die "could not add the arm64 architecture to dpkg"
  fi
  "${sudo_cmd[@]}" apt-get update -qq || die "apt-get update failed: the package lists could not be read"
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
    die "apt-get could not install: ${missing[*]}"
fi

[ "$set_name" = test ] || exit 0
bash "$root/scripts/setup-windows-libraries.sh" || die "the Windows libraries could not be built"
# The Wine prefix that the Windows build runs its programs in, made once (a first start of Wine
# takes seconds, and two builds starting it at once would race).
wine_prefix="${XDG_CACHE_HOME:-$HOME/.cache}/qx5/wine"
[ -f "$wine_prefix/system.reg" ] || "$root/scripts/wine.sh" wineboot --init >/dev/null 2>&1 ||
  die "Wine could not make its prefix in $wine_prefix"
