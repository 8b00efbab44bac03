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
  # LV2: the standard's headers, the reference host library and its tools, and a peer plug-in to compare
  lv2-dev liblilv-dev lilv-utils calf-plugins
  # tests: the test framework, a virtual display with a window manager for editor tests, a clean
  # sans-serif font; for the LV2 UI tests, the UI loader hosts use and synthesised pointer input
  libgtest-dev xvfb xauth openbox fonts-dejavu-core fontconfig libsuil-dev libxtst-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
