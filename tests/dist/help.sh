#!/bin/sh
# Opens the built help patch in a real Pd with DSP on, as a user would:
# every box must be created, the arrays found, and Pd must print nothing
# but the plug-in's announcement. Also checks what the build filled in.
# usage: help.sh <pd program> <plug-in directory> <source help patch> <version>
set -u
pd=$1 dir=$2 src=$3 version=$4
help=$dir/tirovane~-help.pd
here=$(cd "$(dirname "$0")" && pwd)
status=0
fail() { echo "FAIL: $*"; status=1; }

[ -f "$help" ] || { echo "FAIL: no help patch beside the plug-in in $dir"; exit 1; }
# The build copies the patch and fills in the version, nothing else.
sed "s/@PROJECT_VERSION@/$version/g" "$src" | cmp -s - "$help" ||
    fail "$help is not $src with version $version filled in"
grep -q "updated for tirovane~ $version" "$help" || fail "no version note for $version"
grep -q '^#X text [0-9-]* [0-9-]* DESCRIPTION ' "$help" || fail "no DESCRIPTION line"
grep -q '^#X text [0-9-]* [0-9-]* VERSION '"$version"';' "$help" || fail "no VERSION $version line"
for see in phasor~ samphold~; do
    grep -q "^#X obj [0-9-]* [0-9-]* $see;" "$help" || fail "no \"see also\" box [$see]"
done
grep -q '^#X restore [0-9-]* [0-9-]* pd reference;' "$help" || fail "no [pd reference]"

. "$here/../support/pd-batch.sh"
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
# shellcheck disable=SC2086 # the options are words
run_pd 60 Pd "$pd" $pd_batch_options -path "$dir" -open "$help" -open "$here/quit-after.pd"
if grep -E "^error:|couldn't create|bad arguments|no method|no such|connection failed|nonsignal|verbose\(" \
    "$tmp/got" >"$tmp/errors"; then
    fail "Pd reported errors:"
    cat "$tmp/errors"
fi
echo "$pd_announcement" >"$tmp/expect"
expect_output "$tmp/expect"
[ $status -eq 0 ] && echo "PASS: $help"
exit $status
