#!/usr/bin/env bash
# Installs every Debian package that building, testing and benchmarking QX-5 needs.
# Idempotent: when everything is already there it prints nothing and changes nothing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev
  # the framework (its CMake config, juceaide and the bundled VST3 SDK) and its Linux dependencies
  juce-modules-source juce-tools
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxinerama-dev
  libxrandr-dev libxcursor-dev libxcomposite-dev libgl-dev libcurl4-gnutls-dev libgtk-3-dev
  libwebkit2gtk-4.0-dev libflac-dev libvorbis-dev libjpeg-dev libpng-dev
  # LV2: the standard's headers and validator (lv2_validate runs sordi's sord_validate), the
  # reference host library and its tools, and the peer choruses the speed benchmark compares with
  # (Calf's Multi Chorus, Guitarix's stereo chorus)
  lv2-dev sordi liblilv-dev lilv-utils calf-plugins guitarix-lv2
  # the lettering's stand-in faces, embedded in the plug-in by the build
  fonts-texgyre fonts-dosis
  # tests: the test framework, a virtual display with a window manager for editor tests, a clean
  # sans-serif font; for the LV2 UI tests, the UI loader hosts use and synthesised pointer input
  libgtest-dev xvfb xauth openbox fonts-dejavu-core fontconfig libsuil-dev libxtst-dev
  chromium # the manual's test opens the page in headless Chromium
  # Debian packages (scripts/package.sh): the package tools, the manual pages' writer, and the
  # checkers (hardening-check comes with devscripts; man-db renders the pages, appstream validates
  # the software centres' metadata)
  dpkg-dev fakeroot lintian help2man devscripts man-db appstream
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

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  dpkg --print-foreign-architectures | grep -qx arm64 || "${sudo_cmd[@]}" dpkg --add-architecture arm64
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup-windows-libraries.sh"
# The Wine prefix that the Windows build runs its programs in, made once (a first start of Wine
# takes seconds, and two builds starting it at once would race).
wine_prefix="${XDG_CACHE_HOME:-$HOME/.cache}/qx5/wine"
[ -f "$wine_prefix/system.reg" ] || "$root/scripts/wine.sh" wineboot --init >/dev/null 2>&1
