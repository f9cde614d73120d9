#!/bin/sh
# Runs a test of the x86_64 slice in Pd (its pd-<path> program), then
# checks that the runs took the path the test is for, as machoload wrote
# it into <report> at Pd's exit.
# usage: run-slice.sh <vex|plain> <report> <command...>
set -u
path=$1 report=$2
shift 2
rm -f "$report"
mkdir -p "$(dirname "$report")" || exit 1
MACHO_REPORT=$report "$@"
status=$?
[ $status -eq 0 ] || exit $status
took=$(cat "$report" 2>/dev/null)
if [ "$took" != "$path" ]; then
    echo "FAIL: the runs took the ${took:-unreported} path, not the $path path"
    exit 1
fi
echo "ok: on the $path path"
