#!/usr/bin/env python3
"""Writes the patches of the allocation-fault sweep (run it here after a change).

Each patch runs a few [tirovane~] boxes, each a kind of chain, for ten
blocks, switches DSP off and on again (a second chain: buffers released
and made anew, in mc.pd with a wider input), then records every output
channel for 1024 samples into a table of its own and prints, per table,
"<box>-<channel>: <sum> <max>". A silent box prints "0 0" on each of its
channels; sweep.sh decides what else a run may print.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import pdpatch  # noqa: E402

SAMPLES = 1024
WARMUP = 640  # samples before the second chain


class Patch(pdpatch.Patch):
    def __init__(self, name):
        super().__init__("0 50 1200 800 12")
        self.name = name
        self.tables = []


def rebuild_text(edits):
    steps = ["pd dsp 0"] + edits + ["pd dsp 1"]
    return "".join(f"\\; {s} " for s in steps).rstrip()


def skeleton(p):
    """The timeline: numbers before DSP, DSP on, the second chain and the
    recording, the prints and quit. Returns the bangs of 'numbers first',
    'recording starts' and 'done', and the message that makes the second
    chain (edits may be put into it, see rebuild_text)."""
    lb = p.obj(20, 20, "loadbang")
    start = p.obj(20, 50, "t b b b b")
    p.con(lb, 0, start, 0)
    numbers = p.obj(200, 50, "t b")
    p.con(start, 3, numbers, 0)
    dsp = p.msg(200, 80, "\\; pd dsp 1")
    p.con(start, 2, dsp, 0)
    again = p.obj(20, 110, f"delay {WARMUP} 1 samp")
    p.con(start, 1, again, 0)
    step = p.obj(20, 140, "t b b")
    p.con(again, 0, step, 0)
    rebuild = p.msg(200, 140, rebuild_text([]))
    p.con(step, 1, rebuild, 0)
    record = p.obj(20, 170, "t b")
    p.con(step, 0, record, 0)
    done = p.obj(20, 200, f"delay {WARMUP + SAMPLES + 128} 1 samp")
    p.con(start, 0, done, 0)
    return numbers, record, done, rebuild


def outputs(p, box, name, chans, x, y, record):
    """Tables for the box's output channels, recorded from record."""
    src = box
    if chans > 1:
        src = p.obj(x, y, f"snake~ out {chans}")
        p.con(box, 1, src, 0)
    for c in range(chans):
        tab = f"{name}-{c}"
        tw = p.obj(x + 110 * c, y + 30, f"tabwrite~ {tab}")
        p.obj(x + 110 * c, y + 60, f"table {tab} {SAMPLES}")
        p.con(src, c if chans > 1 else 1, tw, 0)
        p.con(record, 0, tw, 0)
        p.tables.append(tab)


def prints(p, done):
    """Per table, in order, "<table>: <sum> <max>", then quit."""
    n = len(p.tables)
    order = p.obj(20, 600, "t " + " ".join(["b"] * (n + 1)))
    p.con(done, 0, order, 0)
    quit_ = p.msg(20, 760, "\\; pd quit")
    p.con(order, 0, quit_, 0)
    for k, tab in enumerate(p.tables):
        x = 100 + 130 * k
        t = p.obj(x, 630, "t b b")
        p.con(order, n - k, t, 0)
        s = p.obj(x, 660, f"array sum {tab}")
        m = p.obj(x + 60, 660, f"array max {tab}")
        pk = p.obj(x, 690, "pack f f")
        pr = p.obj(x, 720, f"print {tab}")
        p.con(t, 1, m, 0)
        p.con(t, 0, s, 0)
        p.con(m, 0, pk, 1)
        p.con(s, 0, pk, 0)
        p.con(pk, 0, pr, 0)


def later(p, record, at, value, box, inlet, x, y):
    """The number value into the box's inlet, at samples into the recording."""
    d = p.obj(x, y, f"delay {at} 1 samp")
    p.con(record, 0, d, 0)
    m = p.msg(x, y + 30, f"{value}")
    p.con(d, 0, m, 0)
    p.con(m, 0, box, inlet)


def first(p, numbers, value, box, inlet, x, y):
    """The number value into the box's inlet, before DSP starts."""
    m = p.msg(x, y, f"{value}")
    p.con(numbers, 0, m, 0)
    p.con(m, 0, box, inlet)


def held(p, numbers, record, box, at, hold, x, y):
    """The box's reset a number: 0 before DSP, -1 (the ramp held at 0) at
    samples into the recording, 0 again hold samples later."""
    first(p, numbers, 0, box, 2, x, y + 90)
    later(p, record, at, -1, box, 2, x, y)
    later(p, record, at + hold, 0, box, 2, x + 80, y)


def numbers_patch():
    """Frequency and reset as numbers, as signals, and mixed; A's reset
    unconnected, which Pd 0.54 and later hand as a number too."""
    p = Patch("numbers")
    numbers, record, done, rebuild = skeleton(p)
    # A: the frequency a number, changing; the reset unconnected.
    a = p.obj(300, 300, "tirovane~")
    first(p, numbers, 441, a, 1, 300, 270)
    later(p, record, 300, 882, a, 1, 380, 220)
    outputs(p, a, "A", 1, 300, 330, record)
    # B: the frequency a signal, the reset a number that holds the ramp.
    f = p.obj(520, 240, "sig~ 441")
    b = p.obj(520, 300, "tirovane~")
    p.con(f, 0, b, 1)
    held(p, numbers, record, b, 200, 60, 600, 180)
    outputs(p, b, "B", 1, 520, 330, record)
    # D: both signals, changing between blocks. (By [sig~], not an
    # oscillator or [vline~], whose samples differ between Pd 0.53, 0.55
    # and Pd64.)
    s = p.obj(760, 240, "sig~ 650")
    v = p.obj(860, 240, "sig~ 0")
    later(p, record, 256, 1050, s, 0, 760, 120)
    later(p, record, 448, -1, v, 0, 860, 120)
    later(p, record, 512, 820, s, 0, 940, 120)
    later(p, record, 576, 0, v, 0, 1020, 120)
    d = p.obj(760, 300, "tirovane~")
    p.con(s, 0, d, 1)
    p.con(v, 0, d, 2)
    outputs(p, d, "D", 1, 760, 330, record)
    prints(p, done)
    return p


def bundle(p, sources, x, y):
    s = p.obj(x, y, f"snake~ in {len(sources)}")
    for i, src in enumerate(sources):
        p.con(src, 0, s, i)
    return s


def mc_patch():
    """Multichannel chains: a narrower reset, a number-fed reset beside a
    frequency that grows from 2 to 4 channels at the second chain, and a
    narrower frequency in the output's size class (3 of 4)."""
    p = Patch("mc")
    numbers, record, done, rebuild = skeleton(p)
    # M: frequency 3 channels, reset 2.
    fm = [p.obj(20 + 90 * k, 240, f"sig~ {441 * (k + 1)}") for k in range(3)]
    v = p.obj(20, 270, "vline~")
    pulses = p.msg(20, 210, "0 \\, -1 0 5 \\, 0 0 6")
    p.con(record, 0, pulses, 0)
    p.con(pulses, 0, v, 0)
    z = p.obj(110, 270, "sig~ 0")
    m = p.obj(20, 330, "tirovane~")
    p.con(bundle(p, fm, 20, 300), 0, m, 1)
    p.con(bundle(p, [v, z], 110, 300), 0, m, 2)
    outputs(p, m, "M", 3, 20, 360, record)
    # N: frequency 2 channels, 4 from the second chain; the reset a number.
    fn = [p.obj(400 + 90 * k, 240, f"sig~ {300 + 200 * k}") for k in range(4)]
    two = bundle(p, fn[:2], 400, 300)
    n = p.obj(400, 330, "tirovane~")
    p.con(two, 0, n, 1)
    held(p, numbers, record, n, 100, 50, 600, 180)
    outputs(p, n, "N", 4, 400, 450, record)
    # P: frequency 3 channels, reset 4, read by nothing else.
    fp = [p.obj(20 + 90 * k, 540, f"sig~ {220 * (k + 2)}") for k in range(3)]
    zp = [p.obj(300 + 70 * k, 540, "sig~ 0") for k in range(4)]
    pp = p.obj(20, 600, "tirovane~")
    p.con(bundle(p, fp, 20, 570), 0, pp, 1)
    p.con(bundle(p, zp, 300, 570), 0, pp, 2)
    outputs(p, pp, "P", 4, 20, 630, record)
    prints(p, done)
    # The second chain's edit: N's frequency from a 4-channel bundle.
    k = len(p.objs)
    canvas = "pd-mc.pd"
    edits = [f"{canvas} obj 400 280 snake~ in 4"]
    edits += [f"{canvas} connect {fn[i]} 0 {k} {i}" for i in range(4)]
    edits += [f"{canvas} disconnect {two} 0 {n} 1", f"{canvas} connect {k} 0 {n} 1"]
    p.objs[rebuild] = f"#X msg 200 140 {rebuild_text(edits)};"
    return p


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for p in (numbers_patch(), mc_patch()):
        with open(os.path.join(here, p.name + ".pd"), "w") as f:
            f.write(p.text())


if __name__ == "__main__":
    main()
