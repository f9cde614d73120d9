#!/bin/sh
# Runs one multichannel patch as render-case.sh does and compares the two
# sound files it writes byte for byte: the channels of the multichannel
# object and those of the mono objects beside it.
# usage: mc-case.sh <pd program> <plug-in directory> <patch> <out dir> [pd option...]
set -u
out=$4 name=$(basename "$3" .pd)
status=0
sh "$(dirname "$0")/../render-case.sh" "$@" || status=1
if ! cmp "$out/$name-mc.wav" "$out/$name-mono.wav"; then
    echo "FAIL: the multichannel object's channels differ from the mono objects'"
    status=1
fi
exit $status
