#!/bin/sh
# Runs one render patch as run-case.sh does, from a copy in <out dir>:
# soundfiler names files relative to the patch, so the sound file it
# writes lands beside the copy, in the build tree. When the Pd was not
# built (status 77), <case>.skip says so in place of the sound file.
# usage: render-case.sh <pd program> <plug-in directory> <patch> <out dir> [pd option...]
set -u
pd=$1 dir=$2 patch=$3 out=$4
shift 4
name=$(basename "$patch" .pd)

mkdir -p "$out" || exit 1
# No file of an earlier run may pass for this run's.
rm -f "$out/$name.pd" "$out/$name.expect" "$out/$name.expect54" "$out/$name.wav" "$out/$name.skip"
cp "$patch" "${patch%.pd}.expect" "$out/" || exit 1
if [ -f "${patch%.pd}.expect54" ]; then
    cp "${patch%.pd}.expect54" "$out/" || exit 1
fi
sh "$(dirname "$0")/run-case.sh" "$pd" "$dir" "$out/$name.pd" "$@" >"$out/$name.log" 2>&1
status=$?
cat "$out/$name.log"
[ $status -eq 77 ] && mv "$out/$name.log" "$out/$name.skip"
exit $status
