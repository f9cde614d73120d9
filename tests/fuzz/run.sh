#!/bin/sh
# Runs fuzz targets side by side: each first on every seed of its corpus
# in tests/fuzz/corpus/<target>, then for the given number of seconds,
# keeping what it finds in <work dir>/corpus/<target>. Exits non-zero when
# any target fails; a failing input is left in <work dir>/artifacts.
# usage: run.sh <binary dir> <work dir> <seconds> <target>...
set -u
bin=$1 work=$2 seconds=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work/logs" "$work/artifacts"

run_one() {
    t=$1
    seeds="$here/corpus/$t"
    log="$work/logs/$t.log"
    mkdir -p "$work/corpus/$t"
    # Each seed once, as a regression case.
    if ! "$bin/$t" -artifact_prefix="$work/artifacts/$t-" "$seeds"/* >"$log.seeds" 2>&1; then
        echo "FAIL: $t on its seeds (see $log.seeds)"
        tail -n 30 "$log.seeds"
        return 1
    fi
    if ! "$bin/$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -max_len=2048 \
        -print_final_stats=1 -artifact_prefix="$work/artifacts/$t-" \
        "$work/corpus/$t" "$seeds" >"$log" 2>&1; then
        echo "FAIL: $t (see $log)"
        tail -n 40 "$log"
        return 1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
    echo "fuzz $t: ${runs:-?} inputs in ${secs:-?} s," \
        "$(find "$seeds" -mindepth 1 -maxdepth 1 | wc -l) seeds," \
        "corpus $(find "$work/corpus/$t" -mindepth 1 -maxdepth 1 | wc -l)"
}

pids=""
for t in "$@"; do
    run_one "$t" >"$work/logs/$t.summary" 2>&1 &
    pids="$pids $!"
done
status=0
for p in $pids; do
    wait "$p" || status=1
done
for t in "$@"; do
    cat "$work/logs/$t.summary"
done
exit $status
