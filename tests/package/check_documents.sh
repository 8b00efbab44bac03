#!/usr/bin/env bash
# Checks the documents a qx5 Debian package carries for people and for software centres: the
# manual pages render without a warning and list their program's options, and the AppStream
# metadata validates strictly, with the same release history as the changelog.
#   check_documents.sh PACKAGE.deb CHANGELOG
set -euo pipefail
deb="$1" changelog="$2"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"

# The manual pages: man's own warnings (groff's included) are faults, and each page documents
# the options that its program's help lists.
declare -A options=(
  [QX-5]="--help --version"
  [qx5-render]="--output-file --bit-depth --level --intensity --depth --rate --mode --input --output --effect --preset --list-presets --help --version"
)
for program in "${!options[@]}"; do
  page="$unpacked/usr/share/man/man1/$program.1.gz"
  [ -f "$page" ] || { fail "no manual page for $program"; continue; }
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "$program.1 renders with warnings: $warnings"
  text="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$page" 2>/dev/null)"
  grep -q "^NAME" <<<"$text" || fail "$program.1 has no NAME section"
  for option in ${options[$program]}; do
    grep -qe "$option" <<<"$text" || fail "$program.1 does not document $option"
  done
done

# AppStream: valid under the strictest checks (offline), and the releases are the changelog's.
metainfo="$unpacked/usr/share/metainfo/it.velmor_audio.qx5.metainfo.xml"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "the AppStream metadata does not validate"
changelog_releases="$(dpkg-parsechangelog -l "$changelog" --all --format rfc822 |
  sed -nE 's/^(Version|Timestamp): //p' | paste -d ' ' - - |
  while read -r version timestamp; do echo "$version $(date -u -d "@$timestamp" +%F)"; done)"
metainfo_releases="$(grep -o '<release version="[^"]*" date="[^"]*"' "$metainfo" | sed -E 's/.*version="([^"]*)" date="([^"]*)"/\1 \2/')"
[ "$changelog_releases" = "$metainfo_releases" ] ||
  fail "the AppStream releases ($metainfo_releases) are not the changelog's ($changelog_releases)"

[ "$failures" -eq 0 ] || { echo "$failures problem(s) in the documents of $deb"; exit 1; }
echo "$deb: manual pages and AppStream metadata as expected"
