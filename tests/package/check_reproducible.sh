#!/usr/bin/env bash
# Checks that the packages are reproducible: a second clone of the project, in another folder and
# later, builds byte-identical packages for ARCHITECTURE with scripts/package.sh. The second build
# goes through the compiler cache like every build (which shortens the paths the compiler sees),
# but compiles every object afresh: objects handed back from the cache, compiled in the first
# folder, would hide a leak of that folder's path. On a difference it names the files that differ
# and keeps the second clone for a closer look (diffoscope compares two packages in depth).
#   check_reproducible.sh SOURCE DIST ARCHITECTURE SCRATCH
set -euo pipefail
source_dir="$1" dist="$2" arch="$3" scratch="$4"

[ -z "$(git -C "$source_dir" status --porcelain --untracked-files=no)" ] ||
  { echo "FAIL: $source_dir has uncommitted changes; the packages are compared with a clone of its last commit"; exit 1; }

clone="$scratch/second clone"
rm -rf "$scratch"
mkdir -p "$scratch"
git clone --quiet --no-hardlinks "$source_dir" "$clone"
CCACHE_RECACHE=1 bash "$clone/scripts/package.sh" "$arch" >"$scratch/build.log" 2>&1 ||
  { tail -n 40 "$scratch/build.log"; echo "FAIL: the second build failed (log: $scratch/build.log)"; exit 1; }

failures=0
for first in "$dist"/qx5_*_"$arch".deb "$dist"/qx5-dbgsym_*_"$arch".ddeb; do
  second="$clone/dist/${first##*/}"
  if cmp -s "$first" "$second"; then
    echo "identical: ${first##*/} ($(stat -c %s "$first") bytes)"
    continue
  fi
  failures=$((failures + 1))
  echo "FAIL: ${first##*/} differs between $dist and $clone/dist"
  for side in first second; do
    mkdir -p "$scratch/$side"
    dpkg-deb -R "${!side}" "$scratch/$side/${first##*/}"
  done
  diff -rq "$scratch/first/${first##*/}" "$scratch/second/${first##*/}" || true
done

[ "$failures" -eq 0 ] || exit 1
rm -rf "$scratch"
echo "the $arch packages are reproducible"
