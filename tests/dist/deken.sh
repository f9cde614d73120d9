#!/bin/sh
# make deken, run against this build and a Windows build (nothing is
# built), into a scratch directory; then the package is checked.
# usage: deken.sh <make program> <source dir> <linux plug-in dir> <windows plug-in dir> <version>
set -u
make=$1 src=$2 linux=$3 windows=$4 version=$5
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -f "$windows/tirovane~.dll" ]; then
    echo "FAIL: no $windows/tirovane~.dll: build the Windows plug-in first (make build-windows-i686)"
    exit 1
fi
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
if ! env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL "$make" --no-print-directory -C "$src" deken \
    DEKEN_DIR="$tmp/out" DIST_LINUX_BIN="$linux" DIST_WINDOWS_BIN="$windows" DIST_DEKEN_BUILD= \
    >"$tmp/make.log" 2>&1; then
    echo "FAIL: make deken:"
    cat "$tmp/make.log"
    exit 1
fi
# The package and nothing else: the staging folder is gone.
name="tirovane[v$version](Linux-amd64-32)(Windows-i386-32).dek"
left=$(ls -A "$tmp/out")
if [ "$left" != "$name" ]; then
    echo "FAIL: make deken left in its directory:"
    echo "$left"
    exit 1
fi
sh "$here/check-deken.sh" "$tmp/out/$name" "$version" "$linux" "$windows"
