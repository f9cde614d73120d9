#!/bin/sh
# Runs one patch in a real Pd with refuse.so preloaded: once counting the
# allocations that the plug-in file makes itself, which must print the
# patch's .expect, then once for each of them with that one refused.
# usage: sweep.sh <pd program> <plug-in directory> <plug-in file name> <refuse.so>
#                 <patch> [pd option...]
#
# A run with a refused allocation must end with status 0 (no crash, no
# abort), print nothing about corrupt memory and no error line, and print
# the .expect lines with at most one box silent ("<box>-<c>: 0 0" on each
# of its channels, the rest of its lines as they were). A box whose
# creation failed is inert, without the inlets and outlet that the patch
# connects: Pd then says "connection failed" for those, and only then. A
# refused allocation in the plug-in's setup leaves the class without a
# processor to count: its announcement says 0 inputs and 0 outputs, and
# every box still works.
set -u
pd=$1 dir=$2 file=$3 shim=$4 patch=$5
shift 5
expect=${patch%.pd}.expect
name=$(basename "$patch" .pd)

. "$(dirname "$0")/../../support/pd-batch.sh"

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
status=0

# pd_refusing <what> <call>: the patch in Pd with that call refused (0:
# none), its output in $tmp/got and the shim's report in $tmp/log.
pd_refusing() {
    what=$1 at=$2
    shift 2
    rm -f "$tmp/log"
    # shellcheck disable=SC2086 # the options are words
    run_pd 60 "$what" env LD_PRELOAD="$shim" REFUSE_FILE="/$file" REFUSE_AT="$at" \
        REFUSE_LOG="$tmp/log" "$pd" $pd_batch_options -path "$dir" "$@" "$patch"
}

# Lines that no run may print: glibc's words for a heap it found broken,
# and Pd's for a box or message it could not take.
bad='corrupt|double free|free\(\)|malloc\(\)|realloc\(\)|Segmentation|Aborted'
bad="$bad|^(error:|verbose\([01]\):|consistency check failed)|couldn't create|bad arguments|no method"

pd_refusing "Pd (counting)" 0 "$@"
[ $status -eq 0 ] || { cat "$tmp/got"; exit 1; }
expect_output "$expect"
calls=$(sed -n 's/^calls \([0-9]*\)$/\1/p' "$tmp/log" 2>/dev/null)
if [ -z "$calls" ] || [ "$calls" -eq 0 ]; then
    echo "FAIL: the counting run counted no allocation of $file"
    exit 1
fi
[ $status -eq 0 ] || exit 1

normal=0 silent=0 inert=0 setup=0 failures=0
k=1
while [ "$k" -le "$calls" ]; do
    status=0
    pd_refusing "Pd refusing call $k" "$k" "$@"
    refused=$(sed -n "s/^refused $k //p" "$tmp/log" 2>/dev/null)
    [ -n "$refused" ] || refused="(not made)"
    why=
    if [ $status -ne 0 ]; then
        why="Pd failed"
    elif [ "$refused" = "(not made)" ]; then
        why="the run made no call $k"
    elif grep -E "$bad" "$tmp/got" >"$tmp/errors"; then
        why="Pd printed: $(cat "$tmp/errors")"
    else
        grep -v ' connection failed$' "$tmp/got" >"$tmp/lines"
        failed=$(grep -c ' connection failed$' "$tmp/got")
        outcome=$(awk -v failed="$failed" '
            NR == FNR { e[FNR] = $0; n = FNR; next }
            { g[FNR] = $0; m = FNR }
            END {
                if (m != n) { print "bad", m, "lines for", n; exit }
                for (i = 1; i <= n; i++) {
                    if (g[i] == e[i]) { if (split(e[i], p, "-") > 1) ok[p[1]] = 1; continue }
                    if (i == 1 && g[i] == "[vanto] tirovane~: 0 inputs, 0 outputs") { setup = 1; continue }
                    tab = e[i]; sub(/:.*/, "", tab)
                    box = tab; sub(/-.*/, "", box)
                    if (tab == e[i] || g[i] != tab ": 0 0") { print "bad line", g[i]; exit }
                    quiet[box] = 1
                }
                boxes = 0
                for (b in quiet) {
                    boxes++; which = b
                    if (b in ok) { print "bad: box", b, "partly silent"; exit }
                }
                if (boxes > 1 || (boxes && setup)) { print "bad: more than one box affected"; exit }
                if (setup) print "setup"
                else if (boxes && failed) print "inert", which
                else if (boxes) print "silent", which
                else if (failed) print "bad: connections failed, yet every box is heard"
                else print "normal"
            }' "$expect" "$tmp/lines")
        case $outcome in
        normal) normal=$((normal + 1)) ;;
        silent*) silent=$((silent + 1)) ;;
        inert*) inert=$((inert + 1)) ;;
        setup) setup=$((setup + 1)) ;;
        *) why="$outcome" ;;
        esac
    fi
    # Every failure is listed, Pd's output with the first.
    if [ -n "$why" ]; then
        echo "FAIL: call $k of $calls refused ($refused): $why"
        [ $failures -gt 0 ] || sed 's/^/  | /' "$tmp/got"
        failures=$((failures + 1))
    fi
    k=$((k + 1))
done
echo "$name: $calls allocations of $file, each refused once: $normal normal," \
    "$silent with a box silent, $inert with a box inert, $setup in setup, $failures failed"
[ $failures -eq 0 ]
