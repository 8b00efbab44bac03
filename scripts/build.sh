#!/usr/bin/env bash
# Sets the machine up and builds QX-5 (plug-ins, tools, tests and benchmarks) in build/.
# Extra arguments go to CMake: -DBUILD_TESTING=OFF builds only what is installed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/environment.sh" test
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON "$@" >/dev/null
cmake --build "$root/build" --parallel "$(nproc)"
