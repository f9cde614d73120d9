#!/bin/sh
# Runs a patch in a real Pd under valgrind's memcheck and judges valgrind's
# XML report, with no suppressions:
# - any memcheck error that is not a leak (an invalid read, write or free,
#   a jump on an uninitialised value, ...) fails, wherever it is;
# - a block definitely or indirectly lost fails when a frame of its
#   allocation stack lies in the plug-in;
# - a block of any kind still held at exit fails when it was allocated in
#   the plug-in's creation or chain set-up (vanto_new, vanto_dsp): every
#   box is to be deleted, and to give back all it took, before Pd quits.
# Pd's output must equal the patch's .expect file (empty lines dropped),
# and Pd must exit 0 within the time limit.
# usage: run-valgrind.sh <valgrind> <pd program> <plug-in directory> <patch>
set -u
valgrind=$1 pd=$2 dir=$3 patch=$4
expect=${patch%.pd}.expect
# The plug-in file, whatever the processor in its extension.
plugin=/tirovane~.l_
limit=300

. "$(dirname "$0")/../support/pd-batch.sh"

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
status=0
# shellcheck disable=SC2086 # the options are words
run_pd $limit "Pd under valgrind" "$valgrind" --tool=memcheck --leak-check=full \
    --show-leak-kinds=all --num-callers=40 --xml=yes --xml-file="$tmp/vg.xml" \
    "$pd" $pd_batch_options -path "$dir" "$patch"
expect_output "$expect"
if ! grep -q '<state>FINISHED</state>' "$tmp/vg.xml" 2>/dev/null; then
    echo "FAIL: valgrind wrote no finished report"
    exit 1
fi

# One line per judged record: verdict, kind, what valgrind says, the stack.
awk -v plugin="$plugin" '
function field(line, tag) {
    sub(".*<" tag ">", "", line)
    sub("</" tag ">.*", "", line)
    return line
}
/<error>/ { inerr = 1; kind = ""; what = ""; plug = 0; box = 0; stack = ""; next }
!inerr { next }
/<kind>/ { kind = field($0, "kind") }
/<text>/ && what == "" { what = field($0, "text") }
/<what>/ && what == "" { what = field($0, "what") }
/<stack>/ && stack != "" { stack = stack " | allocated:" }
/<obj>/ && index($0, plugin) { plug = 1 }
/<fn>/ {
    fn = field($0, "fn")
    if (fn ~ /^vanto_(new|dsp)\(/) box = 1
    if (stack == "") stack = fn; else stack = stack " < " fn
}
/<\/error>/ {
    inerr = 0
    verdict = ""
    if (kind !~ /^Leak_/) { verdict = "ERROR"; errors++ }
    else if ((kind == "Leak_DefinitelyLost" || kind == "Leak_IndirectlyLost") && plug) {
        verdict = "LOST"; lost++
    } else if (box) { verdict = "KEPT"; kept++ }
    else if (plug) { setup++ }
    if (verdict != "") print verdict ": " kind ": " what "\n    " stack
}
END {
    printf "valgrind: %d errors; leak records: %d lost from the plug-in, %d held by boxes, %d from its setup (class, symbols)\n", errors, lost, kept, setup
    exit ((errors + lost + kept) > 0)
}' "$tmp/vg.xml" || status=1
exit $status
