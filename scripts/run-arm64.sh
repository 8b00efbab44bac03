#!/usr/bin/env bash
# Runs a program of the arm64 cross build under user-mode emulation: the emulator of the build's
# own tools and of the test suite's arm64 checks.
#   run-arm64.sh PROGRAM [ARGUMENT...]
# As its GUI starts, the framework starts a helper (gsettings, asked for the desktop's theme) and
# does not wait for it; under emulation that fork can leave the helper spinning for ever. So the
# program runs in a process group of its own, and whatever it leaves behind ends with it.
set -m
emulator="$(command -v qemu-aarch64-static || command -v qemu-aarch64)" || {
    echo "run-arm64.sh: no qemu-aarch64 (Debian's qemu-user-static)" >&2
    exit 127
}
"$emulator" "$@" &
program=$!
status=0
wait "$program" || status=$?
kill -KILL -- "-$program" 2>/dev/null || true
exit "$status"
