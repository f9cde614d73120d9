#!/bin/sh
# Runs a patch of tests/pd in the program with Pd built in (embed_run),
# from a copy in <out dir>, and compares what it prints with the patch's
# .expect file (empty lines dropped; its .expect54 where it has one: Pd
# 0.56 tells the object what feeds its inlets); then, for a render case, the
# checker reads the sound file, and for a multichannel case the two
# sound files must be the same bytes.
# usage: run-case.sh render|mc <embed_run> <rate> <patch> <out dir> [render_check 32|64]
# EMBED_EMULATOR: the words that run a cross build's programs (qemu).
set -u
kind=$1 run=$2 rate=$3 patch=$4 out=$5
name=$(basename "$patch" .pd)
mkdir -p "$out" || exit 1
rm -f "$out/$name".*
expect=${patch%.pd}.expect
[ -f "${expect}54" ] && expect=${expect}54
cp "$patch" "$out/" || exit 1
# shellcheck disable=SC2086 # the emulator's words
${EMBED_EMULATOR:-} "$run" "$rate" "$out/$name.pd" >"$out/$name.log" 2>"$out/$name.err"
status=$?
cat "$out/$name.log"
[ $status -eq 0 ] || { echo "FAIL: embed_run exited $status"; exit 1; }
grep -v '^$' "$out/$name.log" >"$out/$name.got"
if ! grep -v '^$' "$expect" | diff - "$out/$name.got"; then
    echo "FAIL: the console differs from $(basename "$expect")"
    exit 1
fi
# shellcheck disable=SC2086 # the emulator's words
case $kind in
render) exec ${EMBED_EMULATOR:-} "$6" "$name" "$out/$name.wav" "$7" ;;
mc) cmp "$out/$name-mc.wav" "$out/$name-mono.wav" || {
    echo "FAIL: the multichannel object's channels differ from the mono objects'"
    exit 1
} ;;
esac
