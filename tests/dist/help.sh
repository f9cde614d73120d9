#!/bin/sh
# Opens the built help patch in a real Pd with DSP on, as a user would, at
# 44100 and at 48000 Hz (after the options given): every box must be
# created, the arrays found, Pd must print nothing but the plug-in's
# announcement, and the graphs must show what they say at either rate.
# Also checks what the build filled in.
# usage: help.sh <pd program> <plug-in directory> <source help patch> <version> [pd option...]
set -u
pd=$1 dir=$2 src=$3 version=$4
shift 4
help=$dir/tirovane~-help.pd
here=$(cd "$(dirname "$0")" && pwd)
status=0
fail() { echo "FAIL: $*"; status=1; }

[ -f "$help" ] || { echo "FAIL: no help patch beside the plug-in in $dir"; exit 1; }
# The source patch carries the version itself (a user may open it), and
# it must be project()'s: a new version in CMakeLists.txt fails here until
# the patch says it too. The build copies the patch as it is.
cmp -s "$src" "$help" || fail "$help is not a copy of $src"
grep -q '@[A-Z_]*@' "$src" && fail "$src holds a placeholder: write the version itself"
v=$(printf '%s' "$version" | sed 's/[.]/[.]/g')
grep -q "^#X text [0-9-]* [0-9-]* updated for tirovane~ ${v}[,;]" "$src" ||
    fail "$src has no note \"updated for tirovane~ $version\""
grep -q '^#X text [0-9-]* [0-9-]* DESCRIPTION ' "$src" || fail "no DESCRIPTION line"
grep -q '^#X text [0-9-]* [0-9-]* VERSION '"$v"';' "$src" || fail "no VERSION $version line"
others=$(grep -o 'updated for tirovane~ [0-9.]*[0-9]\|VERSION [0-9.]*[0-9]' "$src" |
    grep -v " $v\$") && fail "$src names another version: $others"
for see in phasor~ samphold~; do
    grep -q "^#X obj [0-9-]* [0-9-]* $see;" "$help" || fail "no \"see also\" box [$see]"
done
grep -q '^#X restore [0-9-]* [0-9-]* pd reference;' "$help" || fail "no [pd reference]"

. "$here/../support/pd-batch.sh"
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT

# The boxes of the main window, counted as Pd numbers them (a subpatch or
# a graph is one box): how many there are, and which is example 1's [12(.
boxes=$(awk '
/^#N canvas/ { depth++; next }
/^#X restore/ { depth--; if (depth == 1) n++; next }
depth == 1 && /^#X msg [0-9-]+ [0-9-]+ 12;/ { m = n }
depth == 1 && /^#X (obj|msg|floatatom|symbolatom|listbox|text) / { n++ }
END { if (m != "") print n, m }' "$help")
[ -n "$boxes" ] || fail "no [12( box in the main window of $help"

# graph <array>: "x width red" of the array's graph, red the middle of the
# 2 px red line ([cnv]) drawn after it, or -1 where it has none.
graph() {
    awk -v name="$1" '
    $0 ~ "^#X array \\\\[$]0-" name " " { found = 1; next }
    found == 1 && /^#X coords/ { w = $7 }
    found == 1 && /^#X restore/ { x = $3; found = 2; next }
    found == 2 && /^#X obj [0-9]+ [0-9]+ cnv 1 2 / { red = $3 + 1; exit }
    found == 2 && /^#X restore|^#N canvas/ { exit }
    END { if (x != "") print x, w, (red == "" ? -1 : red) }' "$help"
}

# Each run opens the help with DSP on, clicks example 1 and writes the
# arrays 2.2 s later (help-graphs.pd): every box must be created, the
# arrays found, and Pd must print nothing but the plug-in's announcement.
# The graphs must be true at the rate: each array holds its time, and
# what a red line marks happens there.
for rate in 44100 48000; do
    rm -f "$tmp"/*.txt
    cp "$here/help-graphs.pd" "$tmp/"
    # shellcheck disable=SC2086 # the options are words
    run_pd 60 "Pd at $rate Hz" "$pd" $pd_batch_options "$@" -r $rate -path "$dir" \
        -open "$help" -open "$tmp/help-graphs.pd" -send "help-graphs $boxes"
    if grep -E "^error:|couldn't create|bad arguments|no method|no such|connection failed|nonsignal|verbose\(" \
        "$tmp/got" >"$tmp/errors"; then
        fail "Pd at $rate Hz reported errors:"
        cat "$tmp/errors"
    fi
    echo "$pd_announcement" >"$tmp/expect"
    expect_output "$tmp/expect"
    # array, the seconds it holds, what it shows and where:
    #   bend: its first change of slope (a wrap aside), at the red line or at a time (s)
    #   cut: a fall to 0 from mid-period (0.6 to 0.9), at the red line
    while read -r name seconds shows at; do
        file=$tmp/$name.txt
        [ -f "$file" ] || { fail "$rate Hz: the array $name was not written"; continue; }
        where=$(graph "$name")
        [ -n "$where" ] || { fail "no graph of the array $name in $help"; continue; }
        awk -v name="$name" -v rate=$rate -v seconds="$seconds" -v shows="$shows" -v at="$at" \
            -v where="$where" '
        function px(i) { return gx + gw * i / (n - 1) }
        function no(why) { printf "FAIL: %d Hz: %s %s\n", rate, name, why; bad = 1; exit 1 }
        { v[NR - 1] = $1 + 0 }
        END {
            if (bad) exit 1
            split(where, g, " "); gx = g[1]; gw = g[2]; red = g[3]
            n = NR; want = seconds * rate
            if (n != want) no(sprintf("holds %d samples, not %d (%s s)", n, want, seconds))
            if (shows == "-") exit 0
            i = 0; d0 = v[1] - v[0]
            for (k = 2; k < n; k++) {
                d = v[k] - v[k - 1]
                if (shows == "bend" && d > -0.5 && (d - d0 > 3e-5 || d0 - d > 3e-5)) { i = k; break }
                if (shows == "cut" && d < -0.3 && (i == 0 || (px(k) - red) ^ 2 < (px(i) - red) ^ 2)) i = k
            }
            if (i == 0) no(shows == "bend" ? "never bends" : "never falls")
            if (shows == "cut" && (v[i - 1] < 0.6 || v[i - 1] > 0.9))
                no(sprintf("falls at the red line from %g, not from mid-period", v[i - 1]))
            # at the red line within 2 px; at a time within two blocks of 64
            if (at == "red") {
                if (red < 0) no("has no red line in its graph")
                if ((px(i) - red) ^ 2 > 4) no(sprintf("changes at x %.1f, its red line is at %d", px(i), red))
            } else if ((i - at * rate) ^ 2 > 128 ^ 2)
                no(sprintf("bends at %.4f s, not at %s s", i / rate, at))
        }' "$file" || status=1
    done <<EOF
phasor 0.4 bend red
held 0.4 bend 0.2
live 0.5 - -
fade 0.3 - -
pdrate 0.5 - -
own 0.5 - -
once 0.6 cut red
plain 0.6 - -
gp 0.6 - -
gt 0.6 - -
EOF
done
[ $status -eq 0 ] && echo "PASS: $help"
exit $status
