#!/usr/bin/env bash
# Installs QX-5's Windows installer silently under Wine, in a fresh prefix of its own, and removes
# it again:
#   check_installer.sh MSI [OLDER_MSI]
# - every file the package carries lands, unchanged, where Windows keeps it: the plug-in in Common
#   Files\VST3, the presets in ProgramData\VST3 Presets, the programs and documents in
#   Program Files\Velmor Tarvesini\QX-5; and nothing else is there;
# - the Start-menu shortcuts open QX-5.exe and the manual, and the installed-programs list shows
#   QX-5 by Velmor Tarvesini at the package's version;
# - uninstalling leaves no file and no registry entry of QX-5 behind; folders left behind (which
#   then hold no file) are listed as information.
# With OLDER_MSI, a package of an earlier version is installed first and MSI must replace it: one
# entry in the list, at the new version, and only the new version's files.
# Wine 8 resolves ProgramMenuFolder to the user's Start menu even in a per-machine install (Windows
# takes the all-users one), so the shortcuts are looked for in both; the package's per-machine
# setting is checked in the package itself.
set -euo pipefail
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: check_installer.sh MSI [OLDER_MSI]" >&2; exit 2; }
msi="$1" older="${2:-}"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

property() { # package, property
  msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' -v name="$2" '$1 == name { print $2 }'
}
product_code="$(property "$msi" ProductCode)" version="$(property "$msi" ProductVersion)"
[[ "$product_code" =~ ^\{[0-9A-F-]{36}\}$ ]] || { echo "FAIL: $msi has no product code"; exit 1; }
# The package must name its own version, or the list of installed programs shows another.
case "${msi##*/}" in
  qx5_*_win64.msi) name_version="${msi##*/qx5_}" name_version="${name_version%_win64.msi}"
    [ "$version" = "$name_version" ] && ok "the package's version $version is the one in its name" ||
      fail "${msi##*/} holds version $version" ;;
esac
[ "$(property "$msi" ALLUSERS)" = 1 ] && ok "the package installs per machine (ALLUSERS=1)" ||
  fail "the package does not install per machine: ALLUSERS is '$(property "$msi" ALLUSERS)'"

export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# No window is needed, and without a display Wine opens none; winemenubuilder (disabled above)
# would copy the shortcut into this machine's own menus.
unset DISPLAY WAYLAND_DISPLAY
WINEPREFIX="$(mktemp -d)"
extracted="$(mktemp -d)"
cleanup() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$extracted"
}
trap cleanup EXIT
c="$WINEPREFIX/drive_c"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
own_key='HKLM\Software\Velmor Tarvesini\QX-5'

seconds() { echo "$(($(date +%s%N) / 1000000 - $1)) ms"; }
start="$(($(date +%s%N) / 1000000))"
wine reg query "$uninstall_key" >/dev/null 2>&1 || true
echo "Wine prefix $WINEPREFIX made in $(seconds "$start")"

mkdir -p "$c/packages"
runs=0
run_msiexec() { # action, package, what it does
  local start status
  runs=$((runs + 1))
  start="$(($(date +%s%N) / 1000000))"
  if wine msiexec "$1" "$2" /qn /l*v "C:\\packages\\msiexec-$runs.log" >/dev/null 2>&1; then
    echo "$3: msiexec $1 $2 /qn succeeded in $(seconds "$start")"
  else
    status=$?
    tr -d '\0\r' <"$c/packages/msiexec-$runs.log" 2>/dev/null | grep -a -i -E 'error|return value 3' | tail -n 20 || true
    fail "$3: msiexec $1 $2 /qn exited with $status"
    exit 1
  fi
}
install() { # package, what it does
  cp "$1" "$c/packages/"
  run_msiexec /i "C:\\packages\\${1##*/}" "$2"
}
win() { echo "C:\\${1//\//\\}"; } # a path in drive_c as Windows writes it
registry_value() { # key, name
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    awk -v name="$2" '$1 == name && $2 ~ /^REG_/ { sub(/^ *[^ ]+ +[^ ]+ +/, ""); print }'
}
# The install locations, and each file of QX-5 in them: one per line, relative to drive_c.
roots=("Program Files/Velmor Tarvesini" "Program Files/Common Files/VST3" "ProgramData/VST3 Presets")
installed_files() {
  (cd "$c" && { find "${roots[@]}" -type f 2>/dev/null; find ProgramData users -name 'QX-5*.lnk' 2>/dev/null; } |
    LC_ALL=C sort) || true
}

# Where each file the package carries belongs: msiextract names it from the folder below the
# system folder it goes in. Lines of "place on drive C<tab>extracted file".
msiextract -C "$extracted" "$msi" >/dev/null
places=""
while IFS= read -r file; do
  case "$file" in
    "Velmor Tarvesini/"*) place="Program Files/$file" ;;
    VST3/*) place="Program Files/Common Files/$file" ;;
    "VST3 Presets/"*) place="ProgramData/$file" ;;
    *) fail "the package carries $file, outside QX-5's places"; continue ;;
  esac
  places+="$place"$'\t'"$file"$'\n'
done < <(cd "$extracted" && find . -type f | sed 's|^\./||')
expected="$(cut -f1 <<<"$places" | sed '/^$/d' | LC_ALL=C sort)"

older_code=""
if [ -n "$older" ]; then
  older_code="$(property "$older" ProductCode)"
  install "$older" "install of the older package ($(property "$older" ProductVersion))"
  [ -n "$(registry_value "$uninstall_key\\$older_code" DisplayName)" ] ||
    fail "the older package shows no entry in the installed-programs list"
fi
install "$msi" "install"

if [ -n "$older" ]; then
  wine reg query "$uninstall_key\\$older_code" >/dev/null 2>&1 &&
    fail "the older package's entry $older_code is still in the installed-programs list" ||
    ok "the older package's entry $older_code is gone from the installed-programs list"
fi

# The files, each where it belongs and as the package holds it.
for required in \
  "Program Files/Common Files/VST3/QX-5.vst3/Contents/x86_64-win/QX-5.vst3" \
  "Program Files/Velmor Tarvesini/QX-5/QX-5.exe" \
  "Program Files/Velmor Tarvesini/QX-5/qx5-render.exe" \
  "Program Files/Velmor Tarvesini/QX-5/README.md" \
  "Program Files/Velmor Tarvesini/QX-5/copyright.txt" \
  "Program Files/Velmor Tarvesini/QX-5/manual/index.html" \
  "ProgramData/VST3 Presets/Velmor Tarvesini/QX-5/*.vstpreset"; do
  found="$(cd "$c" && compgen -G "$required" | wc -l || true)"
  [ "$found" -gt 0 ] && ok "$(win "$required") ($found)" || fail "no $(win "$required")"
done
after_install="$(installed_files)"
differing=0
while IFS=$'\t' read -r place file; do
  [ -n "$place" ] || continue
  cmp -s "$c/$place" "$extracted/$file" 2>/dev/null || { fail "$(win "$place") is missing or differs from the package's"; differing=1; }
done <<<"$places"
[ "$differing" = 0 ] && ok "all $(wc -l <<<"$expected") files of the package are installed as it holds them"
extra="$(comm -13 <(echo "$expected") <(grep -v '\.lnk$' <<<"$after_install"))"
[ -z "$extra" ] && ok "no other files in QX-5's places" ||
  while IFS= read -r file; do fail "$(win "$file") is not the package's"; done <<<"$extra"

# The shortcuts: the app and its manual.
for shortcut_target in 'QX-5.lnk=QX-5.exe' 'QX-5 Manual.lnk=manual\index.html'; do
  name="${shortcut_target%%=*}" target="C:\\Program Files\\Velmor Tarvesini\\QX-5\\${shortcut_target#*=}"
  shortcut="$(grep -F "/$name" <<<"$after_install" || true)"
  if [ -z "$shortcut" ]; then
    fail "no Start-menu shortcut $name"
  elif strings -a "$c/$shortcut" | grep -qxF "$target"; then
    ok "the Start-menu shortcut $(win "$shortcut") opens $target"
  else
    fail "the Start-menu shortcut $(win "$shortcut") does not open $target"
  fi
done

# The installed-programs list: one entry of QX-5, this package's.
for check in "DisplayName=QX-5" "Publisher=Velmor Tarvesini" "DisplayVersion=$version"; do
  value="$(registry_value "$uninstall_key\\$product_code" "${check%%=*}")"
  [ "$value" = "${check#*=}" ] && ok "installed-programs entry $product_code: ${check%%=*} $value" ||
    fail "installed-programs entry $product_code: ${check%%=*} is '$value', not '${check#*=}'"
done
entries="$(wine reg query "$uninstall_key" /s 2>/dev/null | tr -d '\r' | grep -c -E '^ +DisplayName +REG_SZ +QX-5$' || true)"
[ "$entries" = 1 ] && ok "one QX-5 entry in the installed-programs list" ||
  fail "$entries QX-5 entries in the installed-programs list"
[ "$(registry_value "$own_key" InstallDir)" = 'C:\Program Files\Velmor Tarvesini\QX-5\' ] &&
  ok "$own_key InstallDir names the install folder" || fail "$own_key InstallDir is not the install folder"

# Uninstall: nothing of QX-5 is left.
run_msiexec /x "$product_code" "uninstall"
left="$(installed_files)"
[ -z "$left" ] && ok "no file left in QX-5's places and no shortcut" ||
  while IFS= read -r file; do fail "$(win "$file") is left after uninstalling"; done <<<"$left"
for key in "$uninstall_key\\$product_code" "$own_key"; do
  wine reg query "$key" >/dev/null 2>&1 && fail "registry key $key left after uninstalling" || ok "registry key $key removed"
done
folders="$(cd "$c" && find "${roots[@]}" -type d 2>/dev/null || true)"
[ -z "$folders" ] && ok "no folder left in QX-5's places" ||
  while IFS= read -r folder; do echo "info: folder $(win "$folder") is left, holding no file"; done <<<"$folders"
wine reg query 'HKLM\Software\Velmor Tarvesini' >/dev/null 2>&1 &&
  echo "info: the empty registry key HKLM\\Software\\Velmor Tarvesini is left" || true

[ "$failures" -eq 0 ] && echo "PASS: ${msi##*/} installs, lists and uninstalls cleanly" ||
  { echo "$failures failures"; exit 1; }
