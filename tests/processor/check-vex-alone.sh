#!/bin/sh
# Checks that the vex build of the runs (processor/runs.cpp with AVX2)
# defines no code or data that other objects may define too: a linker
# that met an inline function's copy here and in a plain object could
# keep the AVX2 one for everyone, and a processor without AVX2 would then
# fault in the plain path. Its only outside names are its own entries.
# usage: check-vex-alone.sh <nm> <object file>...
set -u
nm=$1
shift
status=0
for obj in "$@"; do
    out=$("$nm" -C "$obj") || {
        echo "FAIL: $nm failed on $obj"
        exit 1
    }
    # Defined symbols other objects can see or share: upper-case types
    # but N (debugging entries),
    # weak (W, V), unique (u) and indirect (i) ones. The DW.ref pointer to
    # the C++ unwinder's personality routine, which an instrumented build
    # may emit, is the same word in every object and no code.
    shared=$(printf '%s\n' "$out" | awk 'NF >= 3 && $2 ~ /^[A-MO-TV-Zuvwi]$/' |
        grep -v -e ' phasor::vex::' -e ' V DW\.ref\.__gxx_personality_v0$' || true)
    if [ -n "$shared" ]; then
        echo "FAIL: $obj defines names outside phasor::vex:
$shared"
        status=1
    fi
    entries=$(printf '%s\n' "$out" | grep -c ' T phasor::vex::run_' || true)
    if [ "$entries" -ne 2 ]; then
        echo "FAIL: $obj has $entries entries of the runs, not 2"
        status=1
    fi
done
[ $status -eq 0 ] && echo "PASS: the vex runs share nothing with the rest"
exit $status
