#!/bin/sh
# What make check's last line says it skipped (tools/check-skips.sh), for
# a table of cases: the steps' output and the ctest logs of a run, and the
# words expected.
# usage: summary.sh <source dir>
set -u
src=$1
status=0
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
top=/top/of/tree

# ctest_log <file> <name> <output line>...: one case of a ctest log, as
# ctest writes it (Testing/Temporary/LastTest.log), added to the file.
ctest_log() {
    f=$1 name=$2
    shift 2
    {
        printf '1/9 Testing: %s\n1/9 Test: %s\n' "$name" "$name"
        printf 'Command: "/bin/sh" "%s/run"\n' "$top"
        printf 'Output:\n----------------------------------------------------------\n'
        for line; do printf '%s\n' "$line"; done
        printf '<end of output>\nTest time =   0.01 sec\n'
        printf -- '----------------------------------------------------------\nTest Passed.\n'
    } >>"$f"
}
# The steps' output: ctest's list of what did not run, and a script's
# own lines.
did_not_run() {
    f=$1
    shift
    printf '\nThe following tests did not run:\n' >>"$f"
    for name; do printf '\t %3d - %s (Skipped)\n' 7 "$name" >>"$f"; done
}

# check <case> <expected>: runs the tool on the files of the case.
check() {
    what=$1 expected=$2
    set -- "$tmp/$what".ctest*
    [ -e "$1" ] || set --
    got=$(sh "$src/tools/check-skips.sh" "$top" "$tmp/$what.steps" "$@")
    [ "$got" = "$expected" ] || { echo "FAIL: $what: got \"$got\", not \"$expected\""; status=1; }
}
no0561="SKIP: no $top/build/hosts/pd-0.56-linux/bin/pd: make pd-hosts builds it from PD_SOURCES"
no0564="SKIP: no $top/build/hosts/pd64-0.56-linux/bin/pd64: make pd-hosts builds it from PD_SOURCES"

# Everything ran.
printf 'check: test-linux ...\n100%% tests passed, 0 tests failed out of 9\n' >"$tmp/ran.steps"
ctest_log "$tmp/ran.ctest" pd.load "PASS: load"
check ran none

# Cases ctest skipped, two of one name in two trees, each telling why;
# paths below the top are given relative to it.
did_not_run "$tmp/cases.steps" pd-0.56.load pd-0.56.render
did_not_run "$tmp/cases.steps" pd64-0.56.load
ctest_log "$tmp/cases.ctest1" pd.load "PASS: load"
ctest_log "$tmp/cases.ctest1" pd-0.56.load "$no0561"
ctest_log "$tmp/cases.ctest1" pd-0.56.render "$no0561"
ctest_log "$tmp/cases.ctest2" pd64-0.56.load "$no0564"
check cases "3 (3 ctest cases, 0 in tests that ran), because: no build/hosts/pd-0.56-linux/bin/pd: make pd-hosts builds it from PD_SOURCES (2); no build/hosts/pd64-0.56-linux/bin/pd64: make pd-hosts builds it from PD_SOURCES (1)"

# Parts of tests that ran: in a ctest case's output and in a script's run
# outside ctest.
printf 'check: test-dist ...\nSKIP: Pd 0.56 (no %s/pd)\nPASS: package\n' "$top" >"$tmp/parts.steps"
ctest_log "$tmp/parts.ctest" dist.deken "SKIP: Pd 0.56 (no $top/pd)" "SKIP: Pd64 (no $top/pd64)" "PASS: package"
check parts "3 (0 ctest cases, 3 in tests that ran), because: Pd 0.56 (no pd) (2); Pd64 (no pd64) (1)"

# A case skipped without a word still counts.
did_not_run "$tmp/silent.steps" pd-0.56.load pd-0.56.help
ctest_log "$tmp/silent.ctest" pd-0.56.load "$no0561"
ctest_log "$tmp/silent.ctest" pd-0.56.help "exit 77"
check silent "2 (2 ctest cases, 0 in tests that ran), because: no build/hosts/pd-0.56-linux/bin/pd: make pd-hosts builds it from PD_SOURCES (1); not said (1)"

[ $status -eq 0 ] && echo "PASS: make check's summary of what it skipped"
exit $status
