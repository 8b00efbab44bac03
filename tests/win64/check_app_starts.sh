#!/usr/bin/env bash
# The Windows standalone app starts under Wine, on a display of its own, and shows the pedal's
# window, several times in a row (each start in a new prefix); then it is ended.
#   check_app_starts.sh QX-5.EXE [STARTS]
set -euo pipefail
app="$1" starts="${2:-3}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
run_in_wine="$here/run_in_wine.sh" wine="$here/../../scripts/wine.sh"
for start in $(seq "$starts"); do
    log="$(mktemp)"
    # The wrapper gives the app its display; the check runs on that display, beside the app.
    "$run_in_wine" --display --command bash -c '
        "$0" "$1" >/dev/null 2>&1 &
        for _ in $(seq 60); do
            if xwininfo -root -tree 2>/dev/null | grep -q "\"QX-5\""; then
                echo "window shown"
                break
            fi
            kill -0 $! 2>/dev/null || { echo "the app ended by itself"; break; }
            sleep 0.5
        done
        wineserver -k
    ' "$wine" "$app" >"$log" 2>&1 || true
    if ! grep -q "window shown" "$log"; then
        echo "start $start: no QX-5 window"
        cat "$log"
        exit 1
    fi
    echo "start $start: the QX-5 window is shown"
    rm -f "$log"
done
