#!/bin/sh
# Renders the demo patch in a real Pd (batch mode) and plots it.
# usage: render.sh <plug-in directory> <output directory>
# Writes <output directory>/tirovane.wav (four 32-bit float channels:
# frequency input, reset input, [phasor~], [tirovane~]; 44100 Hz) and
# <output directory>/tirovane.png, and prints where they are.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
plugins=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
rate=44100
frames=70560

fail() { echo "demo: $*" >&2; exit 1; }
# The Linux plug-in of any processor (Pd takes the one of its own).
set -- "$plugins"/tirovane~.l_*
[ -f "$1" ] || fail "no tirovane~.l_amd64 (or .l_arm64, .l_arm) in $plugins"
command -v pd >/dev/null || fail "pd not found (tools/deps.sh installs it)"
command -v gnuplot >/dev/null || fail "gnuplot not found (tools/deps.sh installs it)"

# The patch writes beside itself, so it runs from a copy in the output
# directory.
cp "$here/tirovane-demo.pd" "$out/tirovane-demo.pd"
rm -f "$out/tirovane.wav" "$out/tirovane.png"
status=0
# render.pd starts the render and quits Pd when the file is written; the
# demo itself never quits Pd, as a user opens it.
timeout 60 pd -nrt -noprefs -nogui -noaudio -batch -stderr -r $rate -path "$plugins" \
    -open "$out/tirovane-demo.pd" -open "$here/render.pd" \
    >"$out/pd.log" 2>&1 </dev/null || status=$?
if [ $status -ne 0 ] ||
    grep -qE "^error:|couldn't create|bad arguments|no method|no such" "$out/pd.log" ||
    ! grep -qx "tirovane-demo frames: $frames" "$out/pd.log"; then
    cat "$out/pd.log" >&2
    fail "the render failed (Pd exit status $status); Pd's output is above"
fi

# Where the samples start: walk the RIFF chunks up to "data".
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
u16() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }
tag() { dd if="$1" bs=1 skip="$2" count=4 2>/dev/null; }
wav=$out/tirovane.wav
[ "$(tag "$wav" 0)$(tag "$wav" 8)" = RIFFWAVE ] || fail "$wav is no WAV file"
size=$(wc -c <"$wav")
off=12
while [ $((off + 8)) -le "$size" ] && [ "$(tag "$wav" $off)" != data ]; do
    if [ "$(tag "$wav" $off)" = "fmt " ]; then
        format=$(u16 "$wav" $((off + 8)))
        # WAVE_FORMAT_EXTENSIBLE: the format is in the sub-format's first bytes.
        [ "$format" -eq 65534 ] && format=$(u16 "$wav" $((off + 32)))
        channels=$(u16 "$wav" $((off + 10)))
        bits=$(u16 "$wav" $((off + 22)))
    fi
    len=$(u32 "$wav" $((off + 4)))
    off=$((off + 8 + len + len % 2))
done
[ "$(tag "$wav" $off)" = data ] || fail "$wav has no data chunk"
skip=$((off + 8))
if [ "${format:-0}" -ne 3 ] || [ "${channels:-0}" -ne 4 ] || [ "${bits:-0}" -ne 32 ]; then
    fail "$wav: expected 4 channels of 32-bit float, found format ${format:-?}, ${channels:-?} channels of ${bits:-?} bits"
fi
[ $((size - skip)) -eq $((frames * 16)) ] || fail "$wav: expected $frames frames"

gnuplot -e "wav='$wav'; png='$out/tirovane.png'; skip=$skip; rate=$rate" "$here/plot.gp"
echo "demo: $wav"
echo "  four 32-bit float channels at $rate Hz: frequency in, reset in, [phasor~], [tirovane~]"
echo "demo: $out/tirovane.png"
echo "  the same, plotted; the patch is $out/tirovane-demo.pd (its original: $here/tirovane-demo.pd)"
