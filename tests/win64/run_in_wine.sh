#!/usr/bin/env bash
# Runs a Windows program of the test suite under Wine as on a machine of its own: in a fresh Wine
# prefix (a copy of the one scripts/setup.sh made) and, with --display, on a virtual display of its
# own with a window manager; with --no-linux-fonts, Wine does not lend the program this machine's
# fonts, so that text can only come from the faces the program brings. Afterwards every Wine
# process of that prefix is ended and the prefix removed. Exits with the program's exit code.
# With --command, the rest is a command of this machine to run in those surroundings instead (a
# check that starts Windows programs itself through scripts/wine.sh).
#   run_in_wine.sh [--display] [--no-linux-fonts] [--command] PROGRAM [ARGUMENT...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
display=false
launcher=("$root/scripts/wine.sh")
while [ $# -gt 0 ]; do
    case "$1" in
        --display) display=true; shift ;;
        --no-linux-fonts) export FONTCONFIG_FILE="$root/tests/win64/no-fonts.conf"; shift ;;
        --command) launcher=(); shift ;;
        *) break ;;
    esac
done

# As on a user's machine, names are Unicode: Wine turns the arguments into Windows' wide strings
# by the locale's character set.
export LC_ALL=C.UTF-8
scratch="$(mktemp -d)"
export WINEPREFIX="$scratch/prefix"
cp -a "${XDG_CACHE_HOME:-$HOME/.cache}/qx5/wine" "$WINEPREFIX"
pids=()
finish() {
    wineserver -k >/dev/null 2>&1 || true
    [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null || true
    rm -rf "$scratch"
}
trap finish EXIT

if $display; then
    exec {displayfd}<> <(:)
    Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    read -r -t 10 display_number <&"$displayfd"
    export DISPLAY=":$display_number"
    openbox >/dev/null 2>&1 &
    pids+=($!)
fi

status=0
"${launcher[@]}" "$@" || status=$?
exit "$status"
