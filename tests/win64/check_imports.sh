#!/usr/bin/env bash
# Checks that every Windows program and plug-in in QX-5's zip and installer runs on a bare 64-bit
# Windows: each is a 64-bit x86 PE file and imports DLLs of Windows itself only. Each also carries
# the file properties Windows shows: company, product and version. A MinGW runtime
# DLL (libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll, zlib1.dll, ...) fails the check:
# the build links them statically, and nothing installs them beside the programs.
#   check_imports.sh ZIP MSI
# A PE file is one named *.exe, *.dll or *.vst3, or any file that starts as one ("MZ"). Each
# package must hold at least one.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: check_imports.sh ZIP MSI" >&2; exit 2; }
zip="$1" msi="$2"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# DLLs in System32 of every 64-bit Windows the plug-in supports (7 SP1 with its platform update
# and later), lower case. Not here: uuid (a static library, no DLL), the Media Foundation DLLs
# (missing from Windows' N editions), d3dcompiler_47 (Windows 10 only), the C++ runtimes.
system_dlls=" advapi32.dll avrt.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll d2d1.dll d3d11.dll
  d3d9.dll dinput8.dll dsound.dll dwmapi.dll dwrite.dll dxgi.dll gdi32.dll gdiplus.dll hid.dll imm32.dll
  iphlpapi.dll kernel32.dll ksuser.dll msimg32.dll msvcrt.dll ntdll.dll ole32.dll oleaut32.dll opengl32.dll
  psapi.dll rpcrt4.dll secur32.dll setupapi.dll shcore.dll shell32.dll shlwapi.dll user32.dll userenv.dll
  usp10.dll uxtheme.dll version.dll winhttp.dll wininet.dll winmm.dll winspool.drv ws2_32.dll wsock32.dll "
system_dlls="$(tr -s ' \n' ' ' <<<"$system_dlls")"
is_system_dll() { # name, in lower case
  # The API sets and the universal C runtime are part of Windows from 10 on.
  [[ "$system_dlls" == *" $1 "* || "$1" == api-ms-win-*.dll || "$1" == ucrtbase.dll ]]
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work/zip"
msiextract -C "$work/msi" "$msi" >/dev/null

for package in zip msi; do
  pe_files=0
  while IFS= read -r -d '' file; do
    name="$package: ${file#"$work/$package/"}"
    case "${file,,}" in
      *.exe | *.dll | *.vst3) ;;
      *) cmp -s -n 2 "$file" <(printf MZ) || continue ;;
    esac
    pe_files=$((pe_files + 1))
    format="$(x86_64-w64-mingw32-objdump -f "$file" 2>/dev/null | sed -n 's/.*file format //p' || true)"
    [ "$format" = pei-x86-64 ] || { fail "$name is not a 64-bit x86 PE file (${format:-unrecognised})"; continue; }
    imports="$(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -fu)"
    foreign=""
    for dll in $imports; do
      is_system_dll "${dll,,}" || foreign+=" $dll"
    done
    if [ -n "$foreign" ]; then
      fail "$name imports DLLs that are no part of Windows:$foreign"
    else
      echo "ok: $name imports" $imports
    fi
    # The version resource's strings are UTF-16, each value on the line after its key.
    properties="$(strings -el "$file")"
    property() { grep -A1 -x "$1" <<<"$properties" | sed -n 2p; }
    if [ "$(property CompanyName)" = "Velmor Tarvesini" ] && [ "$(property ProductName)" = QX-5 ] &&
       [[ "$(property ProductVersion)" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
      echo "ok: $name is $(property FileDescription), version $(property ProductVersion)"
    else
      fail "$name lacks its file properties (company, product, version)"
    fi
  done < <(find "$work/$package" -type f -print0 | LC_ALL=C sort -z)
  [ "$pe_files" -gt 0 ] || fail "the $package holds no Windows program or plug-in"
done

[ "$failures" -eq 0 ] && echo "PASS: every program and plug-in imports Windows' own DLLs only and carries its properties" ||
  { echo "$failures failures"; exit 1; }
