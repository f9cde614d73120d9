# Draws the demo render: the frequency and reset inputs, [phasor~] and
# [tirovane~], stacked on one time axis.
# usage: gnuplot -e "wav='tirovane.wav'; png='tirovane.png'; skip=80; rate=44100" plot.gp
# wav holds four 32-bit float channels (frequency, reset, phasor~,
# tirovane~); skip is the offset of its sample data, found by render.sh.
#
# The times below are those of the timeline in tirovane-demo.pd (in s).
f1 = 0.3; f2 = 0.52; f3 = 0.7           # frequency steps: 5 -> 12 -> -6 -> 8 Hz
t1 = 0.4; t2 = t1 + 2.0/12; t3 = t2 + 1.0/6    # period ends: tirovane~ takes them
r0 = 0.82; r1 = 0.92                    # reset input at -1
a0 = 1.15; a1 = 1.35; fade = 0.1        # active 0, active 1, fade length
tend = 1.6

set terminal pngcairo size 1200,1000 font "Sans,11" noenhanced
set output png
set multiplot title "tirovane~: a phasor that takes a new frequency only when a period ends\n" . \
    "one frequency input into both; dashed: it steps; red dotted: tirovane~ takes it" font "Sans,14"

fmt = "%4float32"
set xrange [0:tend]
set grid xtics lc rgb "#dddddd"
set border lc rgb "#555555"
set lmargin at screen 0.09
set rmargin at screen 0.97
set key off
set format x ""
set style line 1 lc rgb "#444444" lw 1.5
set style line 2 lc rgb "#1f77b4" lw 1.5
set style line 3 lc rgb "#d62728" lw 1.8
set style line 9 lc rgb "#999999" dt 2 lw 1
set style textbox opaque noborder

steps = "set arrow 1 from f1, graph 0 to f1, graph 1 nohead ls 9; \
set arrow 2 from f2, graph 0 to f2, graph 1 nohead ls 9; \
set arrow 3 from f3, graph 0 to f3, graph 1 nohead ls 9"

# 1: frequency input
set tmargin at screen 0.91
set bmargin at screen 0.77
set ylabel "frequency in\n(Hz)"
set yrange [-9:15]
set ytics -6,6,12
eval steps
set label 11 "5 Hz" at 0.05, 2
set label 12 "12 Hz" at f1 + 0.02, 9
set label 13 "-6 Hz" at f2 + 0.02, -3.5
set label 14 "8 Hz" at f3 + 0.05, 5
set label 15 "the frequency steps in the middle of a period (dashed lines)" at 0.9, -5
plot wav binary skip=skip format=fmt using ($0/rate):1 with lines ls 1
unset label

# 2: reset input
set tmargin at screen 0.74
set bmargin at screen 0.66
set ylabel "reset in"
set yrange [-1.3:0.3]
set ytics (-1, 0)
set object 1 rect from r0, graph 0 to r1, graph 1 fc rgb "#f6d5d5" fs solid noborder behind
set label 21 "-1: hold the ramp at 0" at r1 + 0.02, -0.6
plot wav binary skip=skip format=fmt using ($0/rate):2 with lines ls 1
unset label

# 3: phasor~
set tmargin at screen 0.63
set bmargin at screen 0.37
set ylabel "[phasor~]"
set yrange [-0.05:1.15]
set ytics 0,0.5,1
unset object 1
set label 31 "bends at once" at f1 + 0.01, 1.08 front
set label 32 "bends at once" at f2 + 0.01, 1.08 front
set label 33 "bends at once" at f3 + 0.01, 1.08 front
plot wav binary skip=skip format=fmt using ($0/rate):3 with lines ls 2
unset label

# 4: tirovane~
set tmargin at screen 0.34
set bmargin at screen 0.06
set ylabel "[tirovane~]"
set format x "%.1f"
set xlabel "time (s)"
set object 1 rect from r0, graph 0 to r1, graph 1 fc rgb "#f6d5d5" fs solid noborder behind
set object 2 rect from a0, graph 0 to a0 + fade, graph 1 fc rgb "#d8e6f3" fs solid noborder behind
set object 3 rect from a0 + fade, graph 0 to a1, graph 1 fc rgb "#eeeeee" fs solid noborder behind
set object 4 rect from a1, graph 0 to a1 + fade, graph 1 fc rgb "#d8e6f3" fs solid noborder behind
set arrow 4 from t1, graph 0 to t1, graph 1 nohead lc rgb "#d62728" dt 3 lw 1.5
set arrow 5 from t2, graph 0 to t2, graph 1 nohead lc rgb "#d62728" dt 3 lw 1.5
set arrow 6 from t3, graph 0 to t3, graph 1 nohead lc rgb "#d62728" dt 3 lw 1.5
set label 41 "takes\n12 Hz" at t1 + 0.005, 1.09 front
set label 42 "takes\n-6 Hz" at t2 + 0.005, 1.09 front
set label 43 "takes\n8 Hz" at t3 + 0.005, 1.09 front
set label 44 "reset -1:\nheld at 0" at r0 + 0.005, 1.09 front
set label 45 "active 0:\nfade out" at a0 + 0.005, 1.09 front
set label 46 "bypass:\nsilence" at a0 + fade + 0.005, 1.09 front
set label 47 "active 1:\nfade in" at a1 + 0.005, 1.09 front
set yrange [-0.05:1.25]
plot wav binary skip=skip format=fmt using ($0/rate):4 with lines ls 3

unset multiplot
