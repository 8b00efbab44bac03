#!/usr/bin/env bash
# Checks scripts/package.sh's arguments, its closing listing and its exit status without building:
# its list mode, for every target alone and together, on folders of stand-in packages, must succeed
# exactly when every file the targets make is there and list just those; a run with stand-in build
# tools must succeed for any set of targets and fail, naming the target, when a step fails; and a
# wrong argument must stop the script with status 2 and one line, before it sets anything up.
#   check_package_script.sh SOURCE VERSION SCRATCH
set -euo pipefail
source_dir="$1" version="$2" scratch="$3"
script="$source_dir/scripts/package.sh"
rm -rf "$scratch"
mkdir -p "$scratch"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

declare -A made=(
  [amd64]="qx5_${version}_amd64.deb qx5-dbgsym_${version}_amd64.ddeb"
  [arm64]="qx5_${version}_arm64.deb qx5-dbgsym_${version}_arm64.ddeb"
  [win64]="qx5_${version}_win64.msi qx5_${version}_win64.zip")

# A dist folder holding what the targets make, each file as many bytes long as its name.
fake_dist() { # folder, target...
  local folder="$1" target file
  shift
  rm -rf "$folder"
  mkdir -p "$folder"
  for target in "$@"; do
    for file in ${made[$target]}; do printf '%s' "$file" >"$folder/$file"; done
  done
}
# The listing expected for the targets: size and path of each file, in the targets' order.
expected_listing() { # folder, target...
  local folder="$1" target file
  shift
  for target in "$@"; do
    for file in ${made[$target]}; do echo "${#file} $folder/$file"; done
  done
}
run() { # script, arguments...: sets status, out and err
  status=0
  bash "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
  out="$(cat "$scratch/out")" err="$(cat "$scratch/err")"
}

# Each set of targets on a dist folder holding exactly what they make (a Windows-only folder has no
# debug symbols, which only the Debian packages come with): listed, status 0. No target means all.
for targets in "amd64" "arm64" "win64" "amd64 win64" "win64 arm64" "amd64 arm64 win64" ""; do
  set -- $targets
  [ $# -gt 0 ] || set -- amd64 arm64 win64
  dist="$scratch/dist ${targets:-all}"
  fake_dist "$dist" "$@"
  run "$script" --list --dist "$dist" $targets
  [ "$status" -eq 0 ] || fail "--list ${targets:-(all)}: status $status, $err"
  [ "$out" = "$(expected_listing "$dist" "$@")" ] || fail "--list ${targets:-(all)} listed: $out"
  [ -z "$err" ] || fail "--list ${targets:-(all)} complained: $err"
done

# A file missing from what a target makes, among others that are there: status 1 and one line
# naming it.
for missing in "qx5-dbgsym_${version}_amd64.ddeb" "qx5_${version}_win64.zip"; do
  dist="$scratch/dist without $missing"
  fake_dist "$dist" amd64 win64
  rm "$dist/$missing"
  run "$script" --list --dist "$dist" amd64 win64
  [ "$status" -eq 1 ] || fail "without $missing: status $status"
  [ "$(wc -l <<<"$err")" -eq 1 ] && [[ "$err" == *"$missing"* ]] || fail "without $missing: said: $err"
done
run "$script" --list --dist "$scratch/no such folder" win64
[ "$status" -eq 1 ] || fail "a dist folder that is not there: status $status"

# Real runs, of a copy of the script beside stand-ins (stand-ins/) for its set-up, which only leaves
# a mark, its build tools and its Windows packager, which write empty packages or fail for
# FAILING_TARGET.
stand_ins="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/stand-ins"
copy="$scratch/copy"
mkdir -p "$copy/scripts"
cp "$script" "$stand_ins/scripts/"* "$copy/scripts/"
cp "$source_dir/CMakeLists.txt" "$copy/"
export PATH="$stand_ins/bin:$PATH" VERSION="$version"
real_run() { # target...
  rm -rf "$scratch/made"
  run "$copy/scripts/package.sh" --dist "$scratch/made" "$@"
}
# Each target alone, two together and all of them: status 0, every file listed.
for targets in "win64" "amd64" "arm64" "amd64 win64" ""; do
  real_run $targets
  set -- $targets
  [ $# -gt 0 ] || set -- amd64 arm64 win64
  [ "$status" -eq 0 ] || fail "a run of '${targets:-(all)}': status $status, $err"
  [ "$out" = "$(expected_listing "$scratch/made" "$@" | sed 's/^[0-9]* /0 /')" ] ||
    fail "a run of '${targets:-(all)}' listed: $out"
done
# A target whose step fails: a status other than 0, and a last line naming the target.
for failing in amd64 arm64 win64; do
  FAILING_TARGET=$failing real_run amd64 arm64 win64
  [ "$status" -ne 0 ] || fail "a run whose $failing step failed: status 0"
  [[ "$(tail -n 1 <<<"$err")" == *"$failing"* ]] || fail "a run whose $failing step failed said: $err"
done

# Wrong arguments, in list mode and in a real run: status 2, one line naming the argument, nothing
# listed, nothing set up.
rm -f "$copy/set up"
fake_dist "$scratch/dist all" amd64 arm64 win64
for arguments in "x86" "amd64 x86" "win64 --lists" "--list amd64 i386" "--dist"; do
  for mode in list run; do
      if [ $mode = list ]; then run "$script" --list --dist "$scratch/dist all" $arguments
    else run "$copy/scripts/package.sh" $arguments; fi
    [ "$status" -eq 2 ] || fail "$mode '$arguments': status $status"
    [ -z "$out" ] && [ "$(wc -l <<<"$err")" -eq 1 ] || fail "$mode '$arguments' said: $out $err"
    [ "$arguments" = --dist ] || [[ "$err" == *"'${arguments##* }'"* ]] || fail "$mode '$arguments' did not name it: $err"
  done
done
[ ! -e "$copy/set up" ] || fail "a wrong argument let the script set the machine up"

[ "$failures" -eq 0 ] || exit 1
echo "scripts/package.sh: arguments, listing and exit status hold for every target"
