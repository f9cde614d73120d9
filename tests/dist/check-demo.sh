#!/bin/sh
# Checks what demo/render.sh made: that tirovane.wav holds what the demo
# claims to show and tirovane.png is the plot.
# usage: check-demo.sh <demo output directory>
set -u
dir=$1
wav=$dir/tirovane.wav png=$dir/tirovane.png
rate=44100 frames=70560
status=0
fail() { echo "FAIL: $*"; status=1; }

u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
u16() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }
tag() { dd if="$1" bs=1 skip="$2" count=4 2>/dev/null; }

[ -s "$wav" ] || { echo "FAIL: no $wav"; exit 1; }
[ "$(tag "$wav" 0)$(tag "$wav" 8)" = RIFFWAVE ] || { echo "FAIL: $wav is no WAV file"; exit 1; }
size=$(wc -c <"$wav")
off=12 skip=0
while [ $((off + 8)) -le "$size" ]; do
    id=$(tag "$wav" $off) len=$(u32 "$wav" $((off + 4)))
    case $id in
    "fmt ")
        format=$(u16 "$wav" $((off + 8)))
        [ "$format" -eq 65534 ] && format=$(u16 "$wav" $((off + 32)))
        channels=$(u16 "$wav" $((off + 10)))
        srate=$(u32 "$wav" $((off + 12)))
        bits=$(u16 "$wav" $((off + 22))) ;;
    data) skip=$((off + 8)); break ;;
    esac
    off=$((off + 8 + len + len % 2))
done
[ "$skip" -gt 0 ] || { echo "FAIL: $wav has no data chunk"; exit 1; }
[ "${format:-}" = 3 ] || fail "$wav: sample format ${format:-?}, not 3 (float)"
[ "${bits:-}" = 32 ] || fail "$wav: ${bits:-?} bits a sample, not 32"
[ "${channels:-}" = 4 ] || fail "$wav: ${channels:-?} channels, not 4"
[ "${srate:-}" = $rate ] || fail "$wav: ${srate:-?} Hz, not $rate"
[ $((size - skip)) -eq $((frames * 16)) ] || fail "$wav: $(((size - skip) / 16)) frames, not $frames"
[ $status -eq 0 ] || exit 1

# Columns: frequency in, reset in, phasor~, tirovane~; t in seconds.
# Windows keep clear of the event times by more than a block (1.5 ms).
od -An -v -f -w16 -j "$skip" "$wav" | awk -v rate=$rate '
function within(a, b) { return t >= a && t < b }
# One line per broken expectation: how often, and the first case.
function note(what, example) { if (!(what in bad)) first[what] = example; bad[what]++ }
# Every step inside the window is d (a wrap of the ramp aside).
function slope(name, col, a, b, d,   s) {
    if (!within(a, b) || !within(a + 1 / rate, b)) return
    s = $col - prev[col]
    if (s > 0.5 || s < -0.5) return
    if (s - d > 1e-6 || d - s > 1e-6) note(name " " a "-" b " s: steps of " d, "one of " s)
}
function value(name, col, a, b, v) {
    if (within(a, b) && $col != v) note(name " " a "-" b " s: " v, "found " $col)
}
{
    t = (NR - 1) / rate
    for (c = 1; c <= 4; c++) if ($c != $c + 0) note("numbers in column " c, "found " $c)
    value("frequency in", 1, 0, 0.299, 5); value("frequency in", 1, 0.302, 0.519, 12)
    value("frequency in", 1, 0.522, 0.699, -6); value("frequency in", 1, 0.702, 1.6, 8)
    value("reset in", 2, 0, 0.819, 0); value("reset in", 2, 0.822, 0.919, -1)
    value("reset in", 2, 0.922, 1.6, 0)
    # The step reaches [phasor~] at once ...
    slope("phasor~", 3, 0.31, 0.39, 12 / rate)
    slope("phasor~", 3, 0.53, 0.69, -6 / rate)
    # ... and [tirovane~] only when its period ends: 0.4 s, then two of
    # 12 Hz (to 0.5667 s), then one of -6 Hz (to 0.7333 s).
    slope("tirovane~", 4, 0.01, 0.399, 5 / rate)
    slope("tirovane~", 4, 0.401, 0.566, 12 / rate)
    slope("tirovane~", 4, 0.568, 0.733, -6 / rate)
    slope("tirovane~", 4, 0.735, 0.815, 8 / rate)
    # Held at 0 while the reset is -1, then a fresh ramp.
    value("tirovane~", 4, 0.823, 0.919, 0)
    slope("tirovane~", 4, 0.925, 1.149, 8 / rate)
    # active 0 at 1.15 s: a fade over 0.1 s, then silence until active 1
    # at 1.35 s fades it back in, at full level from 1.45 s.
    if (within(1.155, 1.165) && $4 > hi1) hi1 = $4
    if (within(1.235, 1.25) && $4 > hi2) hi2 = $4
    value("tirovane~", 4, 1.252, 1.349, 0)
    if (within(1.352, 1.36) && $4 > hi3) hi3 = $4
    slope("tirovane~", 4, 1.46, 1.6, 8 / rate)
    for (c = 1; c <= 4; c++) prev[c] = $c
}
END {
    if (NR != 70560) note("70560 frames", "read " NR)
    if (hi1 < 0.6) note("full level as the fade out begins", "peak " hi1)
    if (hi2 > 0.15 || hi2 <= 0) note("a low level late in the fade out", "peak " hi2)
    if (hi3 > 0.15 || hi3 <= 0) note("a low level early in the fade in", "peak " hi3)
    n = 0
    for (k in bad) { print "FAIL: " k ": " first[k] " (" bad[k] " times)"; n++ }
    exit n > 0
}' || status=1

# The plot: a PNG of the size plot.gp asks for.
if [ "$(od -An -tx1 -N8 "$png" 2>/dev/null | tr -d ' ')" != 89504e470d0a1a0a ]; then
    fail "$png is no PNG file"
else
    be32() { od -An -tu1 -j "$2" -N4 "$1" | awk '{ print (($1 * 256 + $2) * 256 + $3) * 256 + $4 }'; }
    w=$(be32 "$png" 16) h=$(be32 "$png" 20)
    if [ "$w" != 1200 ] || [ "$h" != 1000 ]; then fail "$png is ${w}x$h, not 1200x1000"; fi
fi
[ $status -eq 0 ] && echo "PASS: demo render in $dir"
exit $status
