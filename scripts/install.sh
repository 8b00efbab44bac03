#!/usr/bin/env bash
# Sets the machine up, builds QX-5, installs the VST3 and LV2 plug-ins, the standalone app and the
# renderer for the current user, and renders the demo phrase through the pedal into demo.wav.
# Extra arguments go to CMake: -DCMAKE_INSTALL_PREFIX=/usr/local installs system-wide instead.
# It says what it is doing stage by stage, with the build's progress on one line; what the tools
# print goes to build/install.log, whose last lines it shows when a stage fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
log="$build/install.log"
mkdir -p "$build"
: >"$log"

# Where a stage stopped: the log's last lines, then one line naming the stage and the log.
fail() { # stage
    { echo; tail -n 25 "$log" | sed 's/^/    /'; } >&2
    echo "scripts/install.sh: $1 failed (the whole output is in $log)" >&2
    exit 1
}
stage() { # stage, command...
    local name="$1"
    shift
    echo "${name^}..."
    "$@" >>"$log" 2>&1 || fail "$name"
}
# The build's output goes to the log; on a terminal, ninja's count of the steps done shows on the
# stage's line, redrawn in place.
show_progress() {
    local line
    while IFS= read -r line; do
        printf '%s\n' "$line" >>"$log"
        if [ -t 1 ] && [[ "$line" =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
            printf '\rBuilding... %s of %s steps (%d%%)\033[K' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" \
                $((100 * BASH_REMATCH[1] / BASH_REMATCH[2]))
        fi
    done
}

# Only what is installed and the demo needs: no tests, no benchmarks.
stage "setting up the Debian packages the build needs" source "$root/scripts/environment.sh" build
stage "configuring" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "$@"
if [ -t 1 ]; then printf 'Building...'; else echo "Building..."; fi
cmake --build "$build" --parallel "$(nproc)" 2>&1 | show_progress || fail building
# Steps that turn out to have nothing to do are not counted: the count can stop short of the total.
if [ -t 1 ]; then printf '\rBuilding... done\033[K\n'; fi
warnings="$(grep -c 'warning:' "$log" || true)"
[ "$warnings" -eq 0 ] || echo "    the compiler warned $warnings times: see $log"
# Stripped: the build keeps debug information, which an installed plug-in does not need.
stage installing cmake --install "$build" --strip
stage "rendering the demo" "$build/tools/qx5-render" -o "$root/demo.wav"

echo "Installed:"
{ grep -oE '.*/(QX-5\.(vst3|lv2)|presets/.*/QX-5)' "$build/install_manifest.txt"; grep -E '/bin/' "$build/install_manifest.txt"; } \
    | sort -u | sed 's/^/  /'
echo "Rendered the demo phrase through QX-5: $root/demo.wav"
