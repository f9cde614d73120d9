#!/bin/sh
# Screenshots of what a Pd user sees: the help patch (its window and each
# subpatch) and the demo patch, in Pd's own GUI on a virtual screen with
# DSP on, under a 1024x720 screen. Each window, its menu bar included,
# must lie within 1000x660 of it, which leaves room for a title bar:
# the sizes are read from the windows Pd made. Not part of make check: run
# it after changing a patch, look at the pictures, and keep them in
# doc/screenshots/. Those there are Pd 0.56's at its own 48000 Hz
# (SCREENSHOT_PD=build/hosts/pd-0.56-linux/bin/pd); look at Pd 0.53.1's
# (the default, pd) too.
# usage: tools/screenshots.sh [<plug-in directory> [<output directory>]]
# (defaults: build/linux/bin and doc/screenshots)
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
plugins=$(cd "${1:-$src/build/linux/bin}" && pwd)
out=${2:-$src/doc/screenshots}
display=${SCREENSHOT_DISPLAY:-:97}
# The Pd to run (the GUI it starts is its own): SCREENSHOT_PD=/path/to/bin/pd
pdprog=${SCREENSHOT_PD:-pd}
help=$plugins/tirovane~-help.pd

fail() { echo "screenshots: $*" >&2; exit 1; }
found=
for f in "$plugins"/tirovane~.l_*; do
    [ -f "$f" ] && found=$f
done
[ -n "$found" ] || fail "no Linux plug-in (tirovane~.l_amd64) in $plugins (build first)"
[ -f "$help" ] || fail "no help patch in $plugins (the build puts it there)"

# Pd's GUI, a virtual screen and the tools that drive and photograph it.
sh "$src/tools/deps.sh" screenshots
command -v "$pdprog" >/dev/null || fail "$pdprog not found"

mkdir -p "$out"
out=$(cd "$out" && pwd)
tmp=$(mktemp -d) || exit 1
xvfb='' pd=''
# shellcheck disable=SC2317 # run by the trap
cleanup() {
    [ -z "$pd" ] || kill "$pd" 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

Xvfb "$display" -screen 0 1024x720x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
DISPLAY=$display
export DISPLAY
i=0
until xdotool getdisplaygeometry >/dev/null 2>&1; do
    i=$((i + 1))
    [ $i -lt 50 ] || fail "Xvfb did not start on $display: $(cat "$tmp/xvfb.log")"
    sleep 0.1
done

# window <title start>: the id of the window whose title starts so, once
# it is there (up to 10 s).
window() {
    i=0
    while :; do
        id=$(xdotool search --onlyvisible --name "^$1" 2>/dev/null | head -n 1) || true
        [ -n "$id" ] && { echo "$id"; return; }
        i=$((i + 1))
        [ $i -lt 100 ] || fail "no window \"$1\" appeared; Pd printed: $(cat "$tmp/pd.log")"
        sleep 0.1
    done
}

# click <window> <patch> <x> <y>: a click at (x, y) of the patch's canvas,
# which lies below the window's menu bar: the window is as high as the
# menu bar and the canvas.
click() {
    height=$(sed -n '1s/^#N canvas [0-9-]* [0-9-]* [0-9]* \([0-9]*\).*/\1/p' "$2")
    whole=$(xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
    xdotool mousemove --window "$1" "$3" $((whole - height + $4)) click 1
}

# fits <window> <name>: the window, where Pd put it and as large as Pd
# made it, ends within 1000x660.
fits() {
    geometry=$(xdotool getwindowgeometry --shell "$1")
    value() { echo "$geometry" | sed -n "s/^$1=//p"; }
    wx=$(value X) wy=$(value Y) ww=$(value WIDTH) wh=$(value HEIGHT)
    if [ $((wx + ww)) -gt 1000 ] || [ $((wy + wh)) -gt 660 ]; then
        echo "screenshots: $2: the window is ${ww}x$wh at ($wx,$wy): past 1000x660" >&2
        status=1
    fi
}

# shot <png> <patch> <window title> [<message to Pd> [<x> <y> [<s>]]]:
# opens the patch in a fresh Pd with DSP on, sends the message, clicks at
# (x, y), lets the graphs fill for 2 s (or 1 + s) and takes the window.
shot() {
    png=$1 patch=$2 title=$3 message=${4:-} x=${5:-} y=${6:-} after=${7:-1}
    set -- -send "pd dsp 1"
    [ -z "$message" ] || set -- "$@" -send "$message"
    # At the Pd's own rate, as a user's Pd starts (0.53: 44100 Hz, 0.56:
    # 48000): the graphs are sized for any.
    "$pdprog" -noprefs -noaudio -nomidi -path "$plugins" -open "$patch" "$@" >"$tmp/pd.log" 2>&1 &
    pd=$!
    id=$(window "$title")
    sleep 1
    # Without a window manager a subpatch that Pd maps before the patch's
    # own window stays below it, and is photographed black.
    xdotool windowraise "$id"
    fits "$id" "$png"
    [ -z "$x" ] || click "$id" "$patch" "$x" "$y"
    sleep "$after"
    import -window "$id" "$out/$png"
    kill "$pd"
    wait "$pd" 2>/dev/null || true
    pd=''
    echo "screenshots: $out/$png"
}

# The help patch, with "12" of its first example clicked; each subpatch.
# [pd multichannel] shows its example only in a Pd with multichannel
# signals (0.54 and later).
status=0
shot help.png "$help" "tirovane~-help.pd" "" 28 266
for sub in reference sequence active arguments reset clock grains multichannel graph-sizes META; do
    shot "help-$sub.png" "$help" "$sub" "pd-$sub vis 1"
done
# The demo, its bang clicked and its 1.66 s played; its sequence. It runs
# from a copy: it writes nothing unless it is rendering, but Pd may be
# asked to save it.
cp "$src/demo/tirovane-demo.pd" "$tmp/tirovane-demo.pd"
shot demo.png "$tmp/tirovane-demo.pd" "tirovane-demo.pd" "" 29 169 3
shot demo-sequence.png "$tmp/tirovane-demo.pd" "sequence" "pd-sequence vis 1"
shot demo-graph-sizes.png "$tmp/tirovane-demo.pd" "graph-sizes" "pd-graph-sizes vis 1"
exit $status
