#!/usr/bin/env bash
# Makes QX-5's Windows packages from the staged install tree of the Windows build
# (cmake --install build-win64 --prefix STAGE):
#   scripts/windows-packages.sh STAGE VERSION OUTDIR
# writes OUTDIR/qx5_<VERSION>_win64.msi, a per-machine Windows Installer package made by wixl from
# packaging/windows/qx5.wxs, and OUTDIR/qx5_<VERSION>_win64.zip, the same files for copying by
# hand, with INSTALL.txt telling where each part goes. VERSION is three numbers, as MSI has it.
# Both are reproducible: the same STAGE, VERSION and SOURCE_DATE_EPOCH (by default the date of the
# newest release in packaging/changelog, as for the Debian packages) give the same bytes.
# Needs wixl and msitools (wixl-heat, msibuild, msiinfo), faketime and zip.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ $# -eq 3 ] || { echo "usage: scripts/windows-packages.sh STAGE VERSION OUTDIR" >&2; exit 2; }
stage="$1" version="$2" outdir="$3"
die() { echo "windows-packages: $*" >&2; exit 1; }

# MSI keeps major.minor.build, at most 255.255.65535, and compares them as numbers; leading zeros
# would give one version two product codes.
number='(0|[1-9][0-9]*)'
[[ "$version" =~ ^$number\.$number\.$number$ ]] && [ "${BASH_REMATCH[1]}" -le 255 ] &&
  [ "${BASH_REMATCH[2]}" -le 255 ] && [ "${BASH_REMATCH[3]}" -le 65535 ] ||
  die "version '$version' is not major.minor.build (at most 255.255.65535) as Windows Installer needs"

# Everything staged must have a place on Windows: a file the packages left out would be lost.
for required in "VST3/QX-5.vst3/Contents/x86_64-win/QX-5.vst3" QX-5/QX-5.exe QX-5/qx5-render.exe QX-5/manual/index.html; do
  [ -f "$stage/$required" ] || die "$stage has no $required"
done
compgen -G "$stage/VST3 Presets/Velmor Tarvesini/QX-5/*.vstpreset" >/dev/null ||
  die "$stage has no presets in VST3 Presets/Velmor Tarvesini/QX-5"
unplaced="$(cd "$stage" && find . ! -type d | sed 's|^\./||' |
  grep -v -E '^(QX-5/|VST3/QX-5\.vst3/Contents/|VST3 Presets/Velmor Tarvesini/QX-5/)' | head -n 1 || true)"
[ -z "$unplaced" ] || die "$stage holds $unplaced, which the Windows packages have no place for"
[ ! -e "$stage/QX-5/VST3" ] && [ ! -e "$stage/QX-5/VST3 Presets" ] && [ ! -e "$stage/QX-5/INSTALL.txt" ] ||
  die "$stage/QX-5 holds a name that the zip's own top folder uses"
# Names Windows cannot hold stop the build here rather than in the installer, and so do names
# outside printable ASCII: zip stores them unmarked, so Windows would show them garbled.
bad_name="$(cd "$stage" && LC_ALL=C find . -mindepth 1 \( -name '*[<>:"\\|?*]*' -o -name '*[! -~]*' -o -name '*[. ]' \) |
  head -n 1)"
[ -z "$bad_name" ] || die "$stage holds '$bad_name', a name the Windows packages cannot carry"

SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$root/packaging/changelog" -S Timestamp)}"
export TZ=UTC
wxs="$root/packaging/windows/qx5.wxs"
upgrade_code="$(sed -n 's/.*UpgradeCode="\([^"]*\)".*/\1/p' "$wxs")"
msi_name="qx5_${version}_win64.msi" zip_name="qx5_${version}_win64.zip"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A name-based (version 5) UUID of NAME in the namespace UUID NAMESPACE, as RFC 4122 makes it.
uuid5() {
  local namespace="${1//-/}" hash
  hash="$({ printf "$(sed 's/../\\x&/g' <<<"$namespace")"; printf '%s' "$2"; } | sha1sum | cut -c1-32)"
  printf '%s-%s-5%s-%x%s-%s\n' "${hash:0:8}" "${hash:8:4}" "${hash:13:3}" $(((0x${hash:16:1} & 3) | 8)) \
    "${hash:17:3}" "${hash:20:12}" | tr a-f A-F
}

# A copy of the staged files (links followed) with the same dates and modes on every machine: the
# installer's cabinet and the zip record both.
normalise() { # folder
  find "$1" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}
cp -RL "$stage" "$work/stage"
normalise "$work/stage"

# The installer. wixl-heat names each component and file by its path in the list, which is made
# from inside the copy in a fixed order, but each folder by its path on this machine: the folders
# are renamed by their place in the list instead.
(
  cd "$work/stage"
  harvest() { # staged folder, component group, variable naming the folder, installer folder
    find "$1" -type f | LC_ALL=C sort |
      wixl-heat -p "$1/" --component-group "$2" --var "var.$3" --directory-ref "$4" --win64 |
      awk -v group="$2" 'sub(/<Directory Id="dir[0-9A-F]+"/, "<Directory Id=\"" group "Folder" n + 1 "\"") { n++ } 1' \
        >"$work/$2.wxs"
  }
  harvest QX-5 Programs ProgramsDir INSTALLDIR
  harvest VST3/QX-5.vst3/Contents Plugin PluginDir PluginContentsFolder
  harvest "VST3 Presets/Velmor Tarvesini/QX-5" Presets PresetsDir PresetsFolder
  # wixl dates the package by the clock, which faketime stops at SOURCE_DATE_EPOCH.
  faketime "$(date -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')" \
    wixl -a x64 -D Win64=yes -D Version="$version" -D ProductCode="$(uuid5 "$upgrade_code" "$version")" \
    -D ProgramsDir=QX-5 -D PluginDir=VST3/QX-5.vst3/Contents -D "PresetsDir=VST3 Presets/Velmor Tarvesini/QX-5" \
    -o "$work/$msi_name" "$wxs" "$work/Programs.wxs" "$work/Plugin.wxs" "$work/Presets.wxs"
)
summary="$(msiinfo suminfo "$work/$msi_name")"
field() { sed -n "s/^$1: //p" <<<"$summary"; }
[ "$(field Created)" = "$(date -d "@$SOURCE_DATE_EPOCH" '+%a %b %e %H:%M:%S %Y')" ] ||
  die "the installer is dated $(field Created), not SOURCE_DATE_EPOCH: faketime did not reach wixl"
# wixl gives every package a random package code. Windows Installer takes packages with one code
# for the same package, so the code is derived from the package's whole content instead.
set_package_code() {
  msibuild "$work/$msi_name" -s "$(field Subject)" "$(field Author)" "$(field Template)" "{$1}"
}
set_package_code 00000000-0000-0000-0000-000000000000
set_package_code "$(uuid5 "$upgrade_code" "package $(sha256sum <"$work/$msi_name" | cut -d' ' -f1)")"

# The zip: the programs and documents at the top of QX-5/, with the plug-in and the presets in
# folders named as on Windows.
zip_root="$work/zip/QX-5"
mkdir -p "$zip_root"
cp -R "$work/stage/QX-5/." "$work/stage/VST3" "$work/stage/VST3 Presets" "$zip_root/"
sed "s/@VERSION@/$version/; s/\$/\r/" >"$zip_root/INSTALL.txt" <<'EOF'
QX-5 @VERSION@ for 64-bit Windows

The installer, qx5_@VERSION@_win64.msi, puts every part in its place and can remove it again from
Windows' list of installed apps. To install by hand instead, copy:

- the folder VST3\QX-5.vst3 (the whole folder) into
    C:\Program Files\Common Files\VST3\
  where every VST3 host looks for plug-ins at its next scan;
- the folder VST3 Presets\Velmor Tarvesini (the whole folder) into
    C:\ProgramData\VST3 Presets\
  for QX-5's factory presets in your host's preset browser (C:\ProgramData is hidden: type the
  path into Explorer's address bar);
- the rest of this folder, QX-5.exe (the standalone app), qx5-render.exe (renders audio files
  from the command line), the manual and the documents, to a folder of your own, for example
    C:\Program Files\Velmor Tarvesini\QX-5\

The manual, manual\index.html, opens in any web browser: it shows the pedal, what each control
does to the sound, the factory presets, and how to use QX-5 in a DAW, as an app and from the
command line.

To remove QX-5, delete what you copied.
EOF
normalise "$work/zip"
(cd "$work/zip" && find QX-5 | LC_ALL=C sort | zip -X -9 -q -@ "$work/$zip_name")

# Into OUTDIR only when both are complete.
mkdir -p "$outdir"
mv "$work/$msi_name" "$work/$zip_name" "$outdir/"
for package in "$outdir/$msi_name" "$outdir/$zip_name"; do
  echo "$package: $(stat -c %s "$package") bytes, sha256 $(sha256sum <"$package" | cut -d' ' -f1)"
done
