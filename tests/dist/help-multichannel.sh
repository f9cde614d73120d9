#!/bin/sh
# The help's [pd multichannel] in a real Pd with DSP on. In a Pd with
# multichannel signals (made) its example must be made once DSP starts,
# laid out as a user sees it (patch-check.py), and run: its three arrays,
# 0.1 s after the one reset, hold the ramps of 2, 3 and 5 Hz, just before
# it they are cut mid-period (at 0.5, 0.75 and 0.25, less the 64 samples
# before it), and they hold 0.75 s: so at 44100 and at 48000 Hz. In a Pd
# without them (text) the window must keep only what the file holds.
# Either way Pd prints nothing but the plug-in's announcement, the line
# saying where the help was saved to, and the values read.
# usage: help-multichannel.sh <pd program> <plug-in directory> made|text [pd option...]
set -u
pd=$1 dir=$2 mode=$3
shift 3
help=$dir/tirovane~-help.pd
here=$(cd "$(dirname "$0")" && pwd)
status=0
fail() { echo "FAIL: $*"; status=1; }
[ -f "$help" ] || { echo "FAIL: no help patch beside the plug-in in $dir"; exit 1; }

. "$here/../support/pd-batch.sh"
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
case $mode in
made) rates="44100 48000" ;;
text) rates=- ;;
*) echo "usage: help-multichannel.sh <pd> <dir> made|text [option...]"; exit 2 ;;
esac

# block <file>: the records of the [pd multichannel] window, without those
# of its subpatch [pd make] (which the file holds as it is).
block() {
    sed -n '/^#N canvas [0-9 ]* multichannel 0;/,/^#X restore [0-9 ]* pd multichannel;/p' "$1" |
        sed '/^#N canvas [0-9 ]* make 0;/,/^#X restore [0-9 ]* pd make;/d'
}
boxes() { grep -c '^#X \(obj\|msg\|floatatom\|restore\)' "$1"; }
saved=$tmp/saved.pd
for rate in $rates; do
    rm -f "$saved"
    cp "$here/help-multichannel.pd" "$tmp/"
    if [ "$rate" = - ]; then
        # shellcheck disable=SC2086 # the options are words
        run_pd 60 Pd "$pd" $pd_batch_options "$@" -path "$dir" -open "$help" -open "$tmp/help-multichannel.pd"
    else
        # shellcheck disable=SC2086 # the options are words
        run_pd 60 "Pd at $rate Hz" "$pd" $pd_batch_options "$@" -r "$rate" -path "$dir" -open "$help" \
            -open "$tmp/help-multichannel.pd" -send "mctest-made 1"
    fi
    {
        echo "$pd_announcement"
        echo "saved to: $tmp/saved.pd"
        if [ "$mode" = made ]; then
            echo "mc: 2 3 5"
            echo "mc: 5 7 2"
            n=$((rate * 3 / 4))
            echo "mc size: $n $n $n"
        fi
    } >"$tmp/expect"
    expect_output "$tmp/expect"

    if [ ! -f "$saved" ]; then
        fail "Pd did not save the help patch"
        continue
    fi
    block "$help" >"$tmp/file"
    block "$saved" >"$tmp/window"
    [ -s "$tmp/file" ] || fail "no [pd multichannel] in $help"
    if [ "$mode" = made ]; then
        # (a file writes $0 as \$0)
        for box in 'snake~ in 3' 'snake~ out 3' "tabwrite~ \\\$0-mc1" "tabwrite~ \\\$0-mc3"; do
            grep -qF -e " $box;" -e " $box," "$tmp/window" || fail "no [$box] made"
        done
        [ "$(grep -c '^#X obj [0-9]* [0-9]* tirovane~[,;]' "$tmp/window")" -eq 2 ] ||
            fail "no [tirovane~] made beside the title's"
        [ "$(grep -c '^#X array \\[$]0-mc[123] ' "$tmp/window")" -eq 3 ] || fail "not three graphs made"
        # made once: one [snake~ in 3]
        [ "$(grep -c '^#X obj [0-9]* [0-9]* snake~ in 3;' "$tmp/window")" -eq 1 ] ||
            fail "the example is made more than once"
        python3 "$here/patch-check.py" 1000 620 "$saved" || fail "the made window does not pass patch-check.py"
    else
        grep -q 'snake~' "$tmp/window" && fail "a [snake~] made in a Pd without multichannel signals"
        [ "$(boxes "$tmp/window")" -eq "$(boxes "$tmp/file")" ] ||
            fail "boxes made in a Pd without multichannel signals: $(boxes "$tmp/file") in the file, $(boxes "$tmp/window") in the window"
    fi
done
[ $status -eq 0 ] && echo "PASS: [pd multichannel] $mode"
exit $status
