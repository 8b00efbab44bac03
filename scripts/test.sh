#!/usr/bin/env bash
# Sets the machine up, builds QX-5, a sanitizer build of its unit tests, LV2 UI tests and state
# fuzzer, a ThreadSanitizer build of its unit and host-level tests, the arm64 and Windows cross
# builds, both Debian packages and the Windows installer and zip, and runs the whole suite through
# CTest on a virtual display with a window manager (the arm64 programs under user-mode emulation,
# the Windows ones under Wine).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
trap 'echo "scripts/test.sh: failed (status $?): $BASH_COMMAND" >&2' ERR
source "$root/scripts/environment.sh" test
jobs="$(nproc)"

CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBUILD_TESTING=ON -DQX5_SANITIZE=ON >/dev/null
cmake --build "$root/build-sanitize" --parallel "$jobs" --target qx5_tests qx5_lv2_ui_tests qx5_fuzz_state

# A ThreadSanitizer build of the unit tests and the host-level tests (tests/CMakeLists.txt,
# QX5_TSAN_BUILD); without the hardening flags, like the sanitizer build above.
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
    -DQX5_TSAN=ON -DQX5_HARDENING=OFF >/dev/null
cmake --build "$root/build-tsan" --parallel "$jobs" --target qx5_tests qx5_vst3_host_test qx5_lv2_tests qx5_lv2_ui_tests

# The packages into dist/; the arm64 and Windows ones from the cross builds in build-arm64 and
# build-win64, where their test programs are built too (at the lowest priority, like the rest of
# those builds).
bash "$root/scripts/package.sh"
nice -n 19 cmake --build "$root/build-arm64" --parallel "$jobs" --target qx5_tests
nice -n 19 cmake --build "$root/build-win64" --parallel "$jobs" --target qx5_tests qx5_vst3_host_test qx5-snapshot \
    qx5_bench_engine

# Tests on explicitly: a build/ left by the install command has them switched off.
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
    -DQX5_SANITIZER_BUILD="$root/build-sanitize" -DQX5_TSAN_BUILD="$root/build-tsan" -DQX5_ARM64_BUILD="$root/build-arm64" \
    -DQX5_WINDOWS_BUILD="$root/build-win64" -DQX5_PACKAGES="$root/dist" >/dev/null
cmake --build "$root/build" --parallel "$jobs"

# The editor tests and the host-level test open windows: give them a display of their own.
if [ -z "${DISPLAY:-}" ]; then
    exec {displayfd}<> <(:)
    Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    read -r -t 10 display_number <&"$displayfd"
    export DISPLAY=":$display_number"
    openbox >/dev/null 2>&1 &
    wm_pid=$!
    trap 'kill "$wm_pid" "$xvfb_pid" 2>/dev/null || true' EXIT
    sleep 1
fi

cd "$root/build"
ctest --output-on-failure --parallel "$jobs"
