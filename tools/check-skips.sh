#!/bin/sh
# What make check skipped, and why, for its summary line: "none", or
# "N (A ctest cases, B in tests that ran), because: <reason> (how
# often); ...".
# usage: check-skips.sh <top dir> <output of the steps> [ctest log...]
# The output of the steps holds ctest's lists of the cases that did not
# run ("  12 - pd-0.56.load (Skipped)") and what scripts outside ctest
# printed; each ctest log (Testing/Temporary/LastTest.log) holds the
# output of its cases. A skipped case, or a part of one that ran, says
# why on a line "SKIP: <reason>"; paths below the top dir are given
# relative to it.
set -u
[ $# -ge 2 ] || { echo "usage: $0 <top dir> <output of the steps> [ctest log...]" >&2; exit 2; }
top=$1 steps=$2
shift 2
awk -v top="$top/" -v steps="$steps" '
function reason(line) {
    sub(/^SKIP: /, "", line)
    while ((i = index(line, top)) > 0)
        line = substr(line, 1, i - 1) substr(line, i + length(top))
    if (!(line in count)) order[++reasons] = line
    count[line]++
}
# The output of the steps comes first: the cases ctest skipped.
FILENAME == steps && /^[\t ]*[0-9]+ - [^ ]+ \(Skipped\)$/ { skipped[$3] = 1; cases++; next }
FILENAME == steps && /^SKIP: / { reason($0); parts++; next }
FILENAME == steps { next }
# A ctest log: a case begins with "<i>/<n> Test: <name>", its output lies
# between "Output:" and "<end of output>".
/^[0-9]+\/[0-9]+ Test: / { name = $3; out = 0; next }
/^Output:$/ { out = 1; next }
/^<end of output>$/ { out = 0; next }
out && /^SKIP: / {
    reason($0)
    if (!(name in skipped)) parts++
    else if (!((FILENAME, name) in said)) { said[FILENAME, name] = 1; told++ }
}
END {
    if (cases + parts == 0) { print "none"; exit }
    line = (cases + parts) " (" cases + 0 " ctest cases, " parts + 0 " in tests that ran), because: "
    for (i = 1; i <= reasons; i++)
        line = line (i > 1 ? "; " : "") order[i] " (" count[order[i]] ")"
    if (cases > told) line = line (reasons ? "; " : "") "not said (" cases - told ")"
    print line
}' "$steps" "$@"
