#!/bin/sh
# The demo render (demo/render.sh) with this build, into a scratch
# directory, then checked. The demo as a user opens it must not quit Pd
# (render.pd does that in the render), and its graphs must hold the whole
# 1.6 s also where Pd runs at 48000 Hz.
# usage: demo.sh <source dir> <plug-in directory>
set -u
src=$1 dir=$2
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
sh "$src/demo/render.sh" "$dir" "$tmp/demo" >"$tmp/log" 2>&1 || { echo "FAIL: render.sh:"; cat "$tmp/log"; exit 1; }
grep -qF "demo: $tmp/demo/tirovane.png" "$tmp/log" || { echo "FAIL: render.sh does not say where the plot is:"; cat "$tmp/log"; exit 1; }
sh "$here/check-demo.sh" "$tmp/demo" || exit 1

grep -q '[\\]; *pd quit' "$src/demo/tirovane-demo.pd" && { echo "FAIL: the demo patch quits Pd"; exit 1; }
mkdir "$tmp/48000" && cp "$src/demo/tirovane-demo.pd" "$tmp/48000/"
timeout 60 pd -nrt -noprefs -nogui -noaudio -batch -stderr -r 48000 -path "$dir" \
    -open "$tmp/48000/tirovane-demo.pd" -open "$src/demo/render.pd" >"$tmp/log" 2>&1 </dev/null
grep -qx 'tirovane-demo frames: 76800' "$tmp/log" ||
    { echo "FAIL: at 48000 Hz the demo does not record 1.6 s (76800 frames):"; cat "$tmp/log"; exit 1; }
echo "PASS: the demo at 48000 Hz"
