#!/usr/bin/env bash
# Checks a qx5 Debian package from the outside: its metadata, that it installs exactly the expected
# files in the expected places (the factory presets: the same files the build wrote into
# PRESETS_FOLDER), and that every binary in it is built for the package's architecture.
#   check_package.sh PACKAGE.deb ARCHITECTURE VERSION PRESETS_FOLDER
set -euo pipefail
deb="$1" arch="$2" version="$3" built_presets="$4"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

case "$arch" in
  amd64) vst3_folder=x86_64-linux  elf_machine="Advanced Micro Devices X86-64" ;;
  arm64) vst3_folder=aarch64-linux elf_machine="AArch64" ;;
  *) echo "unknown architecture $arch"; exit 2 ;;
esac
[ -f "$deb" ] || { echo "FAIL: no package at $deb (made by scripts/package.sh $arch)"; exit 1; }

# Metadata.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = qx5 ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)', not $arch"
[ "$(field Section)" = sound ] || fail "Section is '$(field Section)'"
depends="$(field Depends)"
echo "Depends: $depends"
# The dependencies come from the binaries (the C and C++ runtimes, sound, fonts, FLAC), and from
# what the framework opens at run time (X11 for windows).
dependency_names="$(sed 's/ ([^)]*)//g; s/, /\n/g' <<<"$depends")"
for library in libc6 libstdc++6 libasound2 libfreetype6 libflac12 libx11-6 libxext6; do
  grep -qxF "$library" <<<"$dependency_names" || fail "Depends lacks $library"
done

# The files: each must lie in one of the places below; each required one must be there.
bundle_vst3="./usr/lib/vst3/QX-5.vst3"
bundle_lv2="./usr/lib/lv2/QX-5.lv2"
presets="./usr/share/vst3/presets/Velmor Tarvesini/QX-5"
required=(
  "$bundle_vst3/Contents/$vst3_folder/QX-5.so"
  "$bundle_lv2/manifest.ttl"
  "$bundle_lv2/QX-5.ttl"
  "$bundle_lv2/presets.ttl"
  "$bundle_lv2/QX-5.so"
  "$bundle_lv2/QX-5_ui.so"
  ./usr/bin/QX-5
  ./usr/bin/qx5-render
  ./usr/share/applications/qx5.desktop
  ./usr/share/icons/hicolor/256x256/apps/qx5.png
  ./usr/share/metainfo/it.velmor_audio.qx5.metainfo.xml
  ./usr/share/man/man1/QX-5.1.gz
  ./usr/share/man/man1/qx5-render.1.gz
  ./usr/share/doc/qx5/README.md
  ./usr/share/doc/qx5/copyright
  ./usr/share/doc/qx5/changelog.gz
  ./usr/share/doc/qx5/fonts/README-TeX-Gyre-Heros.txt
  ./usr/share/doc/qx5/fonts/TeX-Gyre-Heros-GUST-FONT-LICENSE.txt
  ./usr/share/doc/qx5/fonts/Dosis-copyright-OFL-1.1.txt
  ./usr/share/doc/qx5/manual/index.html
  ./usr/share/doc/qx5/manual/pedal.svg
)
# Allowed places (extended regular expressions on the whole path).
allowed=(
  "$bundle_vst3/Contents/$vst3_folder/QX-5\.so"
  "$bundle_lv2/(QX-5(_ui)?\.so|(manifest|QX-5|presets)\.ttl)"
  "\./usr/bin/(QX-5|qx5-render)"
  "\./usr/share/applications/qx5\.desktop"
  "\./usr/share/icons/hicolor/[^/]+/apps/qx5\.(png|svg)"
  "\./usr/share/metainfo/it\.velmor_audio\.qx5\.metainfo\.xml"
  "\./usr/share/man/man1/(QX-5|qx5-render)\.1\.gz"
  "\./usr/share/doc/qx5/(fonts/|manual/)?[^/]+"
  "$presets/[^/]+\.vstpreset"
)

listing="$(mktemp)" unpacked="$(mktemp -d)"
trap 'rm -rf "$listing" "$unpacked"' EXIT
# Files and links, not the folders that hold them.
dpkg-deb --fsys-tarfile "$deb" | tar -t --no-recursion | grep -v '/$' | sort >"$listing"
echo "$(wc -l <"$listing") files"
pattern="^($(IFS='|'; echo "${allowed[*]}"))$"
while IFS= read -r path; do
  grep -qE "$pattern" <<<"$path" || fail "unexpected file $path"
done <"$listing"
for path in "${required[@]}"; do
  grep -qxF "$path" "$listing" || fail "missing $path"
done

dpkg-deb -x "$deb" "$unpacked"

# The factory presets: exactly the files the build wrote, byte for byte.
expected_presets=0
for preset in "$built_presets"/*.vstpreset; do
  [ -e "$preset" ] || break
  expected_presets=$((expected_presets + 1))
  cmp -s "$preset" "$unpacked/${presets#./}/${preset##*/}" || fail "preset ${preset##*/} is missing or differs"
done
[ "$expected_presets" -gt 0 ] || fail "the build wrote no presets into $built_presets"
packaged_presets="$(grep -cF "$presets/" "$listing" || true)"
[ "$packaged_presets" -eq "$expected_presets" ] || fail "$packaged_presets presets in the package, the build wrote $expected_presets"

# Every ELF file is built for the package's architecture, and the four binaries are among them.
elf_files=0
while IFS= read -r -d '' file; do
  head -c 4 "$file" | grep -q $'^\x7fELF' || continue
  elf_files=$((elf_files + 1))
  machine="$(readelf -h "$file" | sed -n 's/^ *Machine: *//p')"
  [ "$machine" = "$elf_machine" ] || fail "${file#"$unpacked"} is built for $machine"
done < <(find "$unpacked" -type f -print0)
[ "$elf_files" -ge 4 ] || fail "only $elf_files ELF files, expected the two plug-ins and the two programs"
echo "$elf_files ELF files for $elf_machine"

[ "$failures" -eq 0 ] || { echo "$failures problem(s) in $deb"; exit 1; }
echo "$deb: qx5 $version $arch, as expected"
