#!/usr/bin/env bash
# Checks every binary in a qx5 Debian package for the protections Debian's own packages are built
# with, and for its debug symbols in the matching -dbgsym package.
#   check_binaries.sh PACKAGE.deb DBGSYM.ddeb ARCHITECTURE
# - hardening-check (from devscripts) reads each binary's protections; each must be present, or not
#   apply for the reason given here:
#   - its "Control flow integrity" reads the x86 CET marking that the linker gives a binary only
#     when every object in it carries one. Debian 12's C library start files (crt1.o, crti.o,
#     crtn.o) carry none, so no binary linked on Debian 12 has it (nor has /usr/bin/ls); forcing it
#     (-z ibt) would claim IBT safety for their code, which has no landing pads. Our own code is
#     compiled with -fcf-protection (checked below) and is marked the day the start files are.
#   - on arm64 it reads x86 instructions and notes, so stack-clash protection there is judged from
#     the compiler's record below, and control-flow protection is ARM's branch protection: the
#     return-address signing it compiles in (PAC) works in any binary and is counted in the code;
#     its landing pads (BTI) are enforced only in binaries marked for them, and Debian 12's start
#     files keep that marking off for the same reason as on x86-64.
# - The compiler records its options in the debug information of every unit it compiled: every C
#   and C++ unit in every binary must have been compiled with the hardening options.
# - The -dbgsym package holds /usr/lib/debug/.build-id/<xx>/<rest>.debug for each binary's build
#   ID, and nothing else.
set -euo pipefail
deb="$1" ddeb="$2" arch="$3"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

case "$arch" in
  amd64) arch_options=(-fcf-protection) ;;
  arm64) arch_options=(-mbranch-protection=standard) ;;
  *) echo "unknown architecture $arch"; exit 2 ;;
esac
required_options=(-fstack-protector-strong -fstack-clash-protection "${arch_options[@]}")

[ -f "$ddeb" ] || { echo "FAIL: no debug symbols package at $ddeb"; exit 1; }
unpacked="$(mktemp -d)" symbols="$(mktemp -d)"
trap 'rm -rf "$unpacked" "$symbols"' EXIT
dpkg-deb -x "$deb" "$unpacked"
dpkg-deb -x "$ddeb" "$symbols"
[ "$(dpkg-deb --field "$ddeb" Package)" = qx5-dbgsym ] || fail "the debug symbols package is not named qx5-dbgsym"
[ "$(dpkg-deb --field "$ddeb" Depends)" = "qx5 (= $(dpkg-deb --field "$deb" Version))" ] ||
  fail "qx5-dbgsym does not depend on exactly this qx5"

expected_debug_files=()
while IFS= read -r -d '' file; do
  head -c 4 "$file" | grep -q $'^\x7fELF' || continue
  name="${file#"$unpacked"}"

  # The binary's own protections.
  notes="$(readelf -n "$file")"
  report="$(hardening-check --nocfprotection "$file" 2>&1)" || fail "hardening-check fails $name"
  echo "$report"
  if [ "$arch" = amd64 ]; then
    grep -q "Stack clash protection: yes" <<<"$report" || fail "$name has no stack-clash protection"
  else
    signed_returns="$(aarch64-linux-gnu-objdump -d --no-show-raw-insn "$file" | grep -c $'\tpaciasp' || true)"
    [ "$signed_returns" -gt 0 ] || fail "$name signs no return address (no branch protection)"
    echo " Signed return addresses: $signed_returns functions"
  fi

  # Its debug symbols, found by its build ID.
  build_id="$(sed -n 's/^ *Build ID: *//p' <<<"$notes")"
  [ -n "$build_id" ] || { fail "$name has no build ID"; continue; }
  debug_file="usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug"
  expected_debug_files+=("./$debug_file")
  [ -f "$symbols/$debug_file" ] || { fail "no debug symbols for $name (build ID $build_id)"; continue; }
  [[ "$(readelf -S "$symbols/$debug_file")" == *" .debug_info "* ]] || fail "the debug symbols of $name hold no debug information"

  # The options every C and C++ unit was compiled with.
  units=0 unprotected=0
  while IFS= read -r producer; do
    units=$((units + 1))
    for option in "${required_options[@]}"; do
      if ! grep -qE " $option(=[a-z]+)?( |$)" <<<"$producer"; then
        unprotected=$((unprotected + 1))
        [ "$unprotected" -le 3 ] && fail "a unit of $name was compiled without $option: $producer"
        break
      fi
    done
  done < <(readelf --debug-dump=info --dwarf-depth=1 "$symbols/$debug_file" 2>/dev/null |
           sed -n 's/.*DW_AT_producer *: *\(([^)]*): *\)\?\(GNU C.*\)$/\2/p')
  [ "$units" -gt 0 ] || fail "the debug symbols of $name name no C or C++ unit"
  echo "  $units compiled units, $unprotected without the hardening options"
done < <(find "$unpacked" -type f -print0 | sort -z)

# The -dbgsym package holds exactly those files (and the folders and documents Debian expects).
actual_debug_files="$(find "$symbols" -type f -path '*/usr/lib/debug/*' -printf './%P\n' | sort)"
[ "$actual_debug_files" = "$(printf '%s\n' "${expected_debug_files[@]}" | sort)" ] ||
  fail "the debug symbols package holds other files than the binaries' debug symbols:"$'\n'"$actual_debug_files"

[ "$failures" -eq 0 ] || { echo "$failures problem(s) in the binaries of $deb"; exit 1; }
echo "$deb: ${#expected_debug_files[@]} binaries hardened, their debug symbols in $ddeb"
