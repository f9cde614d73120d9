#!/bin/sh
# Checks in the built plug-in's machine code that the steady path of the
# phasor calls nothing: the run of four samples for a steady positive
# frequency (run<true, S> in processor/runs.cpp, on float samples and on
# doubles) holds no call instruction,
# fmodf's least of all, and the other run none to anything but fmodf
# (behind its shortcuts, which a run never leaves).
# usage: check-steady-path.sh <plug-in file>; OBJDUMP and CXXFILT from the
# environment, for the file's target.
set -u
file=$1
: "${OBJDUMP:=objdump}" "${CXXFILT:=c++filt}"
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

"$OBJDUMP" -d --no-show-raw-insn "$file" >"$tmp/raw" 2>"$tmp/err" || {
    echo "FAIL: $OBJDUMP failed: $(cat "$tmp/err")"
    exit 1
}
# (Then once more for targets whose symbols carry a leading underscore,
# as 32-bit Windows.)
"$CXXFILT" <"$tmp/raw" | "$CXXFILT" -_ >"$tmp/asm"
# The body of one function, from its label to the next.
body() {
    awk -v name="$1" '/^[0-9a-f]+ <.*>:$/ { inside = index($0, name) > 0; next } inside' "$tmp/asm"
}
# Call instructions: x86 call, ARM bl/blx/blr (branches that link).
calls() { grep -E '[[:space:]](call[a-z]*|bl|blx|blr)[[:space:]]' || true; }

# Each build of the runs, a vector twin (platform/paths.h): plain always,
# vex where the file has it (x86-64), and then all of it: a vex build
# without its steady run would be a build gone wrong.
paths=plain
grep -q 'phasor::vex::' "$tmp/asm" && paths="plain vex"
for path in $paths; do
    # (The vex path's lean runs too: run_lean.)
    lean=
    [ "$path" = vex ] && lean=run_lean
    # (Each on float samples and on doubles, Pd64's.)
    for run in run $lean; do
        for s in float double; do
            r="$run-$s"
            body "phasor::$path::(anonymous namespace)::$run<true, $s>(" >"$tmp/$path-$r-true"
            body "phasor::$path::(anonymous namespace)::$run<false, $s>(" >"$tmp/$path-$r-false"
            if [ ! -s "$tmp/$path-$r-true" ] || [ ! -s "$tmp/$path-$r-false" ]; then
                fail "no $path $run<true, $s> and $run<false, $s> in $file"
            fi
            found=$(calls <"$tmp/$path-$r-true")
            [ -z "$found" ] || fail "the steady $run<$s> of the $path path calls:
$found"
            found=$(calls <"$tmp/$path-$r-false" | grep -v 'fmodf')
            [ -z "$found" ] || fail "the $run<$s> of the $path path calls more than fmodf:
$found"
        done
    done
done
[ $status -eq 0 ] && echo "PASS: the steady run of $file calls nothing (paths: $paths)"
exit $status
