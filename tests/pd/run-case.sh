#!/bin/sh
# Runs one patch in a real Pd and compares what Pd prints with the
# patch's .expect file.
# usage: run-case.sh <pd program> <plug-in directory> <patch> [pd option...]
#
# Matching rule: after dropping empty lines, Pd's output must equal the
# .expect file line for line, in order. So an error line fails a case
# unless its .expect lists it verbatim (only cases about refused
# connections do). Pd must also exit 0 within the time limit.
# Where Pd tells the object what feeds its inlets (0.54 on: the test sets
# VANTO_PD_TELLS=1), <case>.expect54 holds the lines of that Pd, if the
# case has one: the hints answering [phasor~] habits.
set -u
pd=$1 dir=$2 patch=$3
shift 3
expect=${patch%.pd}.expect
[ "${VANTO_PD_TELLS:-}" = 1 ] && [ -f "${expect}54" ] && expect=${expect}54

. "$(dirname "$0")/../support/pd-batch.sh"

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
status=0
# shellcheck disable=SC2086 # the options are words
run_pd 60 Pd "$pd" $pd_batch_options -path "$dir" "$@" "$patch"
# Named separately so that a failure says why, not only that lines differ.
if grep -E "^(error:|verbose\([01]\):|consistency check failed)|couldn't create|bad arguments|no method" \
    "$tmp/got" | grep -vxF -f "$expect" >"$tmp/errors"; then
    echo "FAIL: Pd reported errors:"
    cat "$tmp/errors"
    status=1
fi
expect_output "$expect"
exit $status
