#!/usr/bin/env bash
# Renders every scene of the testbed's list into docs/scenes/ and rewrites the gallery
# in README.md: gallery.sh [BUILD_DIR] (default build). Each scene runs a fixed number of
# frames from its start, under a private Xvfb, and is pictured with
# `testbed --scene TITLE --frames N --screenshot FILE --exit`; the picture is scaled to
# 240 pixels wide. The keys listed beside each picture are the key lines the scene prints
# on its first frame (`pivex-run --list`). Needs Xvfb and ImageMagick's convert.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
frames=180
width=240
testbed="$root/$build/testbed/testbed"
runner="$root/$build/tools/pivex-run/pivex-run"
out="$root/docs/scenes"
readme="$root/README.md"

for program in "$testbed" "$runner"; do
  if [ ! -x "$program" ]; then
    echo "gallery.sh: $program is missing; build first (scripts/build.sh $build)" >&2
    exit 1
  fi
done
for tool in Xvfb convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "gallery.sh: $tool is missing (Debian: xvfb imagemagick)" >&2
    exit 1
  fi
done

tmp=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# A private server on a display number it picks itself; tall enough for the whole window.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  if [ -s "$tmp/display" ]; then
    break
  fi
  sleep 0.1
done
if [ ! -s "$tmp/display" ]; then
  echo "gallery.sh: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$tmp/display")"

# Scenes find their data files (racetrack.json) where run.sh starts the testbed.
cd "$root/testbed/data"

# File name of a title: lower case, apostrophes dropped, other runs of non-alphanumerics as '-'.
slug() {
  printf '%s' "$1" | tr '[:upper:]' '[:lower:]' | tr -d "'" | tr -cs 'a-z0-9' '-' | sed 's/^-//; s/-$//'
}

"$runner" --list 2>/dev/null >"$tmp/list"
mkdir -p "$out"
rm -f "$out"/*.png
: >"$tmp/cells"
count=0
while IFS=$'\t' read -r -a fields; do
  title=${fields[0]}
  name=$(slug "$title")
  if ! timeout 300 "$testbed" --scene "$title" --frames "$frames" --screenshot "$tmp/$name.png" --exit \
      >"$tmp/$name.log" 2>&1; then
    echo "gallery.sh: \"$title\" failed:" >&2
    cat "$tmp/$name.log" >&2
    exit 1
  fi
  convert "$tmp/$name.png" -resize "${width}x" -strip "png8:$out/$name.png"
  printf '%s\n' "$name" "${fields[@]}" | paste -sd $'\t' >>"$tmp/cells"
  count=$((count + 1))
  echo "gallery.sh: $title"
done <"$tmp/list"

# The gallery: three scenes a row, each its picture, its title and its keys.
{
  echo "<!-- gallery:begin -->"
  echo "Each scene after $frames frames from its start (\`scripts/gallery.sh\`), with the keys it lists on screen."
  echo
  echo "| | | |"
  echo "|:-:|:-:|:-:|"
  # Fields: file name, title, key lines. Text is escaped for a Markdown table cell.
  awk -F'\t' '
    function md(text) {
      gsub(/&/, "\\&amp;", text); gsub(/</, "\\&lt;", text); gsub(/>/, "\\&gt;", text)
      gsub(/[\\`*_|\[\]]/, "\\\\&", text)
      return text
    }
    {
      title = md($2)
      cell = "![" title "](docs/scenes/" $1 ".png)<br>**" title "**"
      keys = ""
      for (i = 3; i <= NF; i++) keys = keys (keys == "" ? "" : "<br>") md($i)
      if (keys != "") cell = cell "<br><sub>" keys "</sub>"
      row = row "| " cell " "
      if (NR % 3 == 0) { print row "|"; row = "" }
    }
    END {
      if (row != "") {
        n = NR % 3
        while (n++ < 3) row = row "| "
        print row "|"
      }
    }' "$tmp/cells"
  echo "<!-- gallery:end -->"
} >"$tmp/gallery"

if ! grep -q '<!-- gallery:begin -->' "$readme" || ! grep -q '<!-- gallery:end -->' "$readme"; then
  echo "gallery.sh: README.md has no <!-- gallery:begin --> and <!-- gallery:end --> lines" >&2
  exit 1
fi
awk -v block="$tmp/gallery" '
  /<!-- gallery:begin -->/ { while ((getline line < block) > 0) print line; skipping = 1; next }
  /<!-- gallery:end -->/ { skipping = 0; next }
  !skipping { print }' "$readme" >"$tmp/README.md"
cp "$tmp/README.md" "$readme"
echo "gallery.sh: $count scenes in ${out#"$root"/}, gallery in README.md"
