#!/usr/bin/env bash
# Sets the machine up, builds QX-5, installs the VST3 and LV2 plug-ins, the standalone app and the
# renderer for the current user, and renders the demo phrase through the pedal into demo.wav.
# Extra arguments go to CMake: -DCMAKE_INSTALL_PREFIX=/usr/local installs system-wide instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Only what is installed and the demo needs: no tests, no benchmarks.
bash "$root/scripts/build.sh" -DBUILD_TESTING=OFF "$@"
# Stripped: the build keeps debug information, which an installed plug-in does not need.
cmake --install "$root/build" --strip >/dev/null

echo "Installed:"
{ grep -oE '.*/(QX-5\.(vst3|lv2)|presets/.*/QX-5)' "$root/build/install_manifest.txt"; grep -E '/bin/' "$root/build/install_manifest.txt"; } \
    | sort -u | sed 's/^/  /'

"$root/build/tools/qx5-render" -o "$root/demo.wav"
echo "Rendered the demo phrase through QX-5: $root/demo.wav"
