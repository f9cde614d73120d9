#!/bin/sh
# Checks a deken package: its name, the exact file list of the archive,
# the meta file, the plug-ins (and that they are the build's), and that
# Pd loads the object from the unpacked folder.
# usage: check-deken.sh <.dek file> <version> [<linux plug-in dir> <windows plug-in dir>]
set -u
dek=$1 version=$2 linux=${3:-} windows=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
status=0
fail() { echo "FAIL: $*"; status=1; }
. "$here/../support/pd-batch.sh"
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT

name="tirovane[v$version](Linux-amd64-32)(Windows-i386-32).dek"
[ "$(basename "$dek")" = "$name" ] || fail "package named $(basename "$dek"), not $name"
[ -f "$dek" ] || { echo "FAIL: no $dek"; exit 1; }
dek=$(cd "$(dirname "$dek")" && pwd)/$(basename "$dek")
unzip -tq "$dek" >/dev/null 2>&1 || { echo "FAIL: $dek is no sound zip archive"; exit 1; }

expected="tirovane/
tirovane/LICENSE
tirovane/README.md
tirovane/tirovane-meta.pd
tirovane/tirovane~-help.pd
tirovane/tirovane~.dll
tirovane/tirovane~.pd_linux"
got=$(unzip -Z1 "$dek" | LC_ALL=C sort)
if [ "$got" != "$expected" ]; then
    fail "the archive holds other files than expected:"
    printf '%s\n' "$expected" >"$tmp/expected"
    printf '%s\n' "$got" | diff -u --label expected --label archive "$tmp/expected" -
fi

mkdir "$tmp/x"
(cd "$tmp/x" && unzip -q "$dek") || { echo "FAIL: cannot unpack $dek"; exit 1; }
lib=$tmp/x/tirovane

# The meta file in the usual form: a canvas line, then one text line each.
meta=$lib/tirovane-meta.pd
if [ -f "$meta" ]; then
    head -n 1 "$meta" | grep -q '^#N canvas [0-9 ]*;$' || fail "meta file does not open with a canvas line"
    tail -n +2 "$meta" | grep -qv '^#X text [0-9]* [0-9]* [A-Z_]* .*;$' && fail "meta file has lines other than texts"
    for key in "NAME tirovane" "VERSION $version" "LICENSE BSD-3-Clause"; do
        grep -q "^#X text [0-9]* [0-9]* $key;$" "$meta" || fail "meta file has no \"$key\""
    done
    grep -q '^#X text [0-9]* [0-9]* DESCRIPTION .' "$meta" || fail "meta file has no DESCRIPTION"
    grep -q '^#X text [0-9]* [0-9]* AUTHOR .' "$meta" || fail "meta file has no AUTHOR"
fi
help=$lib/tirovane~-help.pd
[ -f "$help" ] && ! grep -q "updated for tirovane~ $version" "$help" && fail "help patch is not for $version"
[ -f "$help" ] && grep -q "@[A-Z_]*@" "$help" && fail "help patch holds an unfilled placeholder"
cmp -s "$lib/README.md" "$src/README.md" || fail "README.md differs from the sources'"
cmp -s "$lib/LICENSE" "$src/LICENSE" || fail "LICENSE differs from the sources'"

# Each plug-in for its platform, and the build's own.
file -b "$lib/tirovane~.pd_linux" | grep -q '^ELF 64-bit LSB shared object, x86-64' ||
    fail "tirovane~.pd_linux is $(file -b "$lib/tirovane~.pd_linux")"
file -b "$lib/tirovane~.dll" | grep -q '^PE32 executable (DLL).*Intel 80386' ||
    fail "tirovane~.dll is $(file -b "$lib/tirovane~.dll")"
if [ -n "$linux" ]; then
    for f in tirovane~.pd_linux tirovane~-help.pd tirovane-meta.pd; do
        cmp -s "$lib/$f" "$linux/$f" || fail "$f differs from $linux/$f"
    done
fi
if [ -n "$windows" ]; then
    cmp -s "$lib/tirovane~.dll" "$windows/tirovane~.dll" || fail "tirovane~.dll differs from $windows/tirovane~.dll"
fi

# Unpacked as deken does, the folder works in Pd.
# shellcheck disable=SC2086 # the options are words
run_pd 60 "Pd, loading from the unpacked package," "${PD:-pd}" $pd_batch_options -path "$lib" \
    "$here/load.pd"
if [ $rc -ne 0 ] || [ "$(cat "$tmp/got")" != "$pd_announcement" ]; then
    fail "Pd, loading from the unpacked package, exited with $rc and printed:"
    cat "$tmp/got"
fi
[ $status -eq 0 ] && echo "PASS: $dek"
exit $status
