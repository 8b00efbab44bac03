#!/usr/bin/env bash
# Checks the manual as the build wrote it, the way a musician opens it:
#   check_manual.sh MANUAL_FOLDER SCREENSHOT.png
# - every picture and every link the page names is there: files in the folder, and sections of
#   the page for links within it; no marker is left unfilled;
# - the pedal's picture names every control and light, and each plot holds its curves, with only
#   finite numbers;
# - headless Chromium opens the page with no message on its console and every picture loaded, and
#   leaves a screenshot of the whole page in SCREENSHOT.png to look at.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: check_manual.sh MANUAL_FOLDER SCREENSHOT.png" >&2; exit 2; }
folder="$1" screenshot="$2"
page="$folder/index.html"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

[ -f "$page" ] || { echo "FAIL: no $page"; exit 1; }

# Pictures and links.
ids="$(grep -o ' id="[^"]*"' "$page" | sed 's/ id="\(.*\)"/\1/')"
targets="$(grep -oE '(src|href)="[^"]*"' "$page" | sed -E 's/^(src|href)="(.*)"$/\2/' | sort -u)"
[ -n "$targets" ] || fail "the page names no picture and no link"
while IFS= read -r target; do
  case "$target" in
    http://* | https://* | mailto:*) fail "the page links outside itself: $target" ;;
    "#"*) grep -qxF "${target#\#}" <<<"$ids" && ok "section $target" || fail "no section $target" ;;
    *) file="${target%%#*}"
       [ -f "$folder/$file" ] && ok "$file" || fail "the page names $file, which is not in $folder" ;;
  esac
done <<<"$targets"
grep -q '@[A-Z_]*@' "$page" && fail "markers left unfilled: $(grep -o '@[A-Z_]*@' "$page" | sort -u | tr '\n' ' ')"

# The pictures' content.
for picture in pedal sweep-chorus sweep-vibrato-rate sweep-vibrato-depth response; do
  [ -f "$folder/$picture.svg" ] || { echo "FAIL: no $picture.svg"; exit 1; }
done
for part in Level Intensity Depth Rate "Effect footswitch" "Mode footswitch" "Input switch" "Output switch" \
            "Effect light" "Mode light" "Peak light" "Power light"; do
  grep -qF ">$part</text>" "$folder/pedal.svg" || fail "the pedal's picture does not name the $part"
done
for plot in sweep-chorus sweep-vibrato-rate sweep-vibrato-depth response; do
  curves="$(grep -c '<polyline' "$folder/$plot.svg" || true)"
  shortest="$(grep -o 'points="[^"]*"' "$folder/$plot.svg" | awk '{ print NF }' | sort -n | head -n 1)"
  [ "$curves" = 3 ] && [ "${shortest:-0}" -ge 50 ] && ok "$plot.svg: 3 curves of at least $shortest points" ||
    fail "$plot.svg has $curves curves, the shortest of ${shortest:-0} points"
  grep -qiE 'nan|inf' <(grep -o 'points="[^"]*"' "$folder/$plot.svg") && fail "$plot.svg holds numbers that are not finite"
done

# The browser. A copy of the page reports on the console whether each picture loaded; any other
# message (a missing file, a script or markup error) is a fault.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -R "$folder" "$work/manual"
sed -i 's|</body>|<script>addEventListener("load", () => { const missing = [...document.images].filter(i => !i.complete \|\| i.naturalWidth === 0).map(i => i.getAttribute("src")); console.log(missing.length ? "pictures missing: " + missing.join(" ") : "pictures loaded: " + document.images.length); });</script>\n</body>|' "$work/manual/index.html"
timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --hide-scrollbars --user-data-dir="$work/profile" \
  --enable-logging=stderr --v=0 --virtual-time-budget=10000 --window-size=1100,9000 \
  --screenshot="$screenshot" "file://$work/manual/index.html" >"$work/stdout" 2>"$work/log" ||
  { cat "$work/log"; fail "chromium exited with $?"; }
console="$(grep -a 'CONSOLE' "$work/log" || true)"
pictures="$(grep -c '<img ' "$page")"
grep -qF "\"pictures loaded: $pictures\"" <<<"$console" && ok "chromium loaded all $pictures pictures" ||
  fail "chromium did not load all $pictures pictures"
others="$(grep -v '"pictures loaded: ' <<<"$console" || true)"
[ -z "$others" ] && ok "chromium's console shows nothing else" || fail "chromium's console shows: $others"
[ -s "$screenshot" ] && ok "screenshot in $screenshot" || fail "chromium took no screenshot"

[ "$failures" -eq 0 ] && echo "PASS: the manual is whole and opens in a browser" || { echo "$failures failures"; exit 1; }
