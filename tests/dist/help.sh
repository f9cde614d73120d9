#!/bin/sh
# Opens the built help patch in a real Pd with DSP on, as a user would:
# every box must be created, the arrays found, and Pd must print nothing
# but the plug-in's announcement. Also checks what the build filled in.
# usage: help.sh <pd program> <plug-in directory> <source help patch> <version> [pd option...]
set -u
pd=$1 dir=$2 src=$3 version=$4
shift 4
help=$dir/tirovane~-help.pd
here=$(cd "$(dirname "$0")" && pwd)
status=0
fail() { echo "FAIL: $*"; status=1; }

[ -f "$help" ] || { echo "FAIL: no help patch beside the plug-in in $dir"; exit 1; }
# The source patch carries the version itself (a user may open it), and
# it must be project()'s: a new version in CMakeLists.txt fails here until
# the patch says it too. The build copies the patch as it is.
cmp -s "$src" "$help" || fail "$help is not a copy of $src"
grep -q '@[A-Z_]*@' "$src" && fail "$src holds a placeholder: write the version itself"
v=$(printf '%s' "$version" | sed 's/[.]/[.]/g')
grep -q "^#X text [0-9-]* [0-9-]* updated for tirovane~ ${v}[,;]" "$src" ||
    fail "$src has no note \"updated for tirovane~ $version\""
grep -q '^#X text [0-9-]* [0-9-]* DESCRIPTION ' "$src" || fail "no DESCRIPTION line"
grep -q '^#X text [0-9-]* [0-9-]* VERSION '"$v"';' "$src" || fail "no VERSION $version line"
others=$(grep -o 'updated for tirovane~ [0-9.]*[0-9]\|VERSION [0-9.]*[0-9]' "$src" |
    grep -v " $v\$") && fail "$src names another version: $others"
for see in phasor~ samphold~; do
    grep -q "^#X obj [0-9-]* [0-9-]* $see;" "$help" || fail "no \"see also\" box [$see]"
done
grep -q '^#X restore [0-9-]* [0-9-]* pd reference;' "$help" || fail "no [pd reference]"

. "$here/../support/pd-batch.sh"
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
# shellcheck disable=SC2086 # the options are words
run_pd 60 Pd "$pd" $pd_batch_options "$@" -path "$dir" -open "$help" -open "$here/quit-after.pd"
if grep -E "^error:|couldn't create|bad arguments|no method|no such|connection failed|nonsignal|verbose\(" \
    "$tmp/got" >"$tmp/errors"; then
    fail "Pd reported errors:"
    cat "$tmp/errors"
fi
echo "$pd_announcement" >"$tmp/expect"
expect_output "$tmp/expect"
[ $status -eq 0 ] && echo "PASS: $help"
exit $status
