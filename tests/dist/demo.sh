#!/bin/sh
# The demo render (demo/render.sh) with this build, into a scratch
# directory, then checked.
# usage: demo.sh <source dir> <plug-in directory>
set -u
src=$1 dir=$2
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
sh "$src/demo/render.sh" "$dir" "$tmp/demo" >"$tmp/log" 2>&1 || { echo "FAIL: render.sh:"; cat "$tmp/log"; exit 1; }
grep -qF "demo: $tmp/demo/tirovane.png" "$tmp/log" || { echo "FAIL: render.sh does not say where the plot is:"; cat "$tmp/log"; exit 1; }
sh "$here/check-demo.sh" "$tmp/demo"
