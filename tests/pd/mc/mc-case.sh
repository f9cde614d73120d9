#!/bin/sh
# Runs one multichannel patch as render-case.sh does and compares the two
# sound files it writes byte for byte: the channels of the multichannel
# object and those of the mono objects beside it.
# usage: mc-case.sh <pd program> <plug-in directory> <patch> <out dir> [pd option...]
set -u
out=$4 name=$(basename "$3" .pd)
sh "$(dirname "$0")/../render-case.sh" "$@"
status=$?
# A Pd that was not built skips the case (status 77): nothing to compare.
[ $status -eq 77 ] && exit 77
[ $status -eq 0 ] || status=1
if ! cmp "$out/$name-mc.wav" "$out/$name-mono.wav"; then
    echo "FAIL: the multichannel object's channels differ from the mono objects'"
    status=1
fi
exit $status
