#!/usr/bin/env python3
"""Writes the multichannel patches of this folder (run it here after a change).

Each patch feeds one multichannel [tirovane~] and, beside it, one mono
[tirovane~] per output channel with the channels that Pd's arithmetic
would pair: channel c takes channel c modulo its count of each input. It
records the channels of both into tables and writes <case>-mc.wav and
<case>-mono.wav, which mc-case.sh compares byte for byte.

usage: make-patches.py [--expect <pd program> <plug-in directory> [pd option...]]
With --expect it also runs each patch in that Pd and writes <case>.expect,
what Pd prints, taking the mono objects' side for both files: the
multichannel object must match them, whatever it printed itself.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdpatch import Patch  # noqa: E402

RATE = 44100  # mc-case.sh runs Pd at this rate


# The time (ms) of the middle of sample s, far from where a rounding of
# Pd's clock could move a step to the sample beside it.
def at_sample(s):
    return (s + 0.5) * 1000 / RATE


# Frequency channel k: a slow triangle around its own centre, in whole Hz
# held for steps of its own length (24 to 60 samples, mostly ending inside
# a block), so that the held frequency changes mid-period. Only [vline~]'s
# jumps: every Pd computes them alike, as it does not [osc~] (its table
# changed in 0.55) nor [phasor~] (Pd for Windows i386 sums its phase in
# the x87's wider registers). Reset channel k: pulses of -1 at its own
# times (ms). Channels beyond the inputs' counts reuse their channels.
def freq_steps(k, samples):
    depth, centre = 400 + 230 * k, 650 + 170 * k
    length, period = 24 + 11 * k % 37, 16 + k % 5
    msg = ""
    for j in range(samples // length + 1):
        rise = 1 - abs(2 * (j % period) / period - 1)
        hz = round(centre - depth + 2 * depth * rise)
        msg += f"{hz}" if j == 0 else f" \\, {hz} 0 {at_sample(j * length):.4f}"
    return msg


def reset_pulses(k):
    at = [2.0 + 3.1 * k, 9.5 + 1.7 * k, 17.0 + 2.3 * k]
    msg = "0"
    for t in at:
        msg += f" \\, -1 0 {t:g} \\, 0 0 {t + 0.9:g}"
    return msg


CASES = {
    # name: (frequency channels, reset channels, samples, extras)
    "n1": (1, 1, 1024, {}),
    "n2": (2, 2, 1024, {}),
    "n3": (3, 3, 1024, {}),
    "n8": (8, 8, 1024, {}),
    "reset1-freq8": (8, 1, 1024, {}),
    "freq2-reset3": (2, 3, 1024, {}),
    "freq3-reset2": (3, 2, 1024, {}),
    # At sample 384 (a block boundary) the frequency goes from 2 to 4
    # channels, the chain rebuilt once: channels 0 and 1 go on, 2 and 3
    # start as new mono objects made at that instant.
    "change2to4": (2, 1, 1024, {"grow_to": 4, "at": 384}),
    # active 0 at block 10, active 1 at block 40, in the middle of the
    # fade (68 blocks at 44100 Hz): the box fades as mono objects do.
    "active-fade": (3, 2, 6400, {"active": [(640, 0), (2560, 1)]}),
    # The narrower input's channels fill the output's size class of Pd's
    # signal memory (3 in 4, 5 in 8, 63 in 64), and nothing else reads it:
    # Pd frees it before the object makes its outlet and may hand the
    # outlet that very signal, so the object must have read its channels
    # first. In the first two the reset is read again after the object,
    # so that the outlet gets the frequency's signal, not the reset's.
    "freq3-reset4": (3, 4, 1024, {"reset_read_after": True}),
    "freq5-reset8": (5, 8, 1024, {"reset_read_after": True}),
    "freq8-reset5": (8, 5, 1024, {}),
    "freq64-reset63": (64, 63, 1024, {}),
}


def make(name, nf, nr, samples, extras):
    p = Patch()
    grow = extras.get("grow_to", nf)
    out_chans = max(grow, nr)
    lb = p.obj(20, 20, "loadbang")
    start = p.obj(20, 50, "t b b b")
    p.con(lb, 0, start, 0)
    dsp = p.msg(240, 80, "\\; pd dsp 1")
    p.con(start, 2, dsp, 0)
    # The write waits one block more than the recording takes.
    done = p.obj(20, 110, f"delay {samples + 64} 1 samp")
    p.con(start, 0, done, 0)
    order = p.obj(20, 130, "t b b b")
    p.con(done, 0, order, 0)
    files = []
    for side, tab in (("mc", "m"), ("mono", "o")):
        tabs = " ".join(f"{tab}{c}" for c in range(out_chans))
        files.append(p.msg(20, 150, f"write -wave -bytes 4 {name}-{side}.wav {tabs}"))
    sf = p.obj(20, 180, "soundfiler")
    shown = p.obj(20, 210, "print written")
    p.con(sf, 0, shown, 0)
    quit_ = p.msg(20, 240, "\\; pd quit")
    p.con(order, 2, files[0], 0)
    p.con(order, 1, files[1], 0)
    p.con(order, 0, quit_, 0)
    for w in files:
        p.con(w, 0, sf, 0)

    def lines(messages, y):
        out = []
        for k, text in enumerate(messages):
            v = p.obj(20 + k * 90, y + 20, "vline~")
            m = p.msg(20 + k * 90, y, text)
            p.con(start, 1, m, 0)
            p.con(m, 0, v, 0)
            out.append(v)
        return out

    freqs = lines([freq_steps(k, samples) for k in range(grow)], 300)
    resets = lines([reset_pulses(k) for k in range(nr)], 360)

    def bundle(sources, y):
        if len(sources) == 1:
            return sources[0]
        s = p.obj(20, y, f"snake~ in {len(sources)}")
        for i, src in enumerate(sources):
            p.con(src, 0, s, i)
        return s

    fin = bundle(freqs[:nf], 420)
    rin = bundle(resets, 440)
    mc = p.obj(20, 470, "tirovane~")
    p.con(fin, 0, mc, 1)
    p.con(rin, 0, mc, 2)
    split = p.obj(20, 500, f"snake~ out {out_chans}")
    p.con(mc, 1, split, 0)
    if extras.get("reset_read_after"):
        # Its left input comes from the object, so Pd sorts it after.
        after = p.obj(200, 470, "*~")
        p.con(mc, 1, after, 0)
        p.con(rin, 0, after, 1)
    monos, mono_tabs = [], []
    for c in range(out_chans):
        x = 20 + c * 90
        tw = p.obj(x, 530, f"tabwrite~ m{c}")
        p.obj(x, 700, f"table m{c} {samples}")
        p.con(split, c, tw, 0)
        p.con(start, 1, tw, 0)
        tw2 = p.obj(x, 610, f"tabwrite~ o{c}")
        p.obj(x, 720, f"table o{c} {samples}")
        p.con(start, 1, tw2, 0)
        mono_tabs.append(tw2)
        if c < nf or "grow_to" not in extras:
            mo = p.obj(x, 570, "tirovane~")
            p.con(freqs[c % nf], 0, mo, 1)
            p.con(resets[c % nr], 0, mo, 2)
            p.con(mo, 1, tw2, 0)
            monos.append(mo)

    for n, (at, value) in enumerate(extras.get("active", [])):
        d = p.obj(400 + 120 * n, 20, f"delay {at} 1 samp")
        p.con(start, 1, d, 0)
        m = p.msg(400 + 120 * n, 50, f"active {value}")
        p.con(d, 0, m, 0)
        for target in [mc] + monos:
            p.con(m, 0, target, 0)

    if "grow_to" in extras:
        # With DSP off the edits rebuild nothing; "dsp 1" rebuilds once.
        canvas = f"pd-{name}.pd"
        d = p.obj(600, 20, f"delay {extras['at']} 1 samp")
        p.con(start, 1, d, 0)
        m = p.msg(600, 50, "")
        p.con(d, 0, m, 0)
        k = len(p.objs)  # the index of the first object made by the edits
        steps = ["pd dsp 0", f"{canvas} obj 300 420 snake~ in {grow}"]
        steps += [f"{canvas} connect {freqs[i]} 0 {k} {i}" for i in range(grow)]
        steps += [f"{canvas} disconnect {fin} 0 {mc} 1", f"{canvas} connect {k} 0 {mc} 1"]
        for n, c in enumerate(range(nf, grow)):
            mo = k + 1 + n
            steps += [f"{canvas} obj {20 + c * 90} 570 tirovane~",
                      f"{canvas} connect {freqs[c]} 0 {mo} 1",
                      f"{canvas} connect {resets[c % nr]} 0 {mo} 2",
                      f"{canvas} connect {mo} 1 {mono_tabs[c]} 0"]
        steps.append("pd dsp 1")
        edits = "".join(f"\\; {s} " for s in steps).rstrip()
        p.objs[m] = f"#X msg 600 50 {edits};"
    return p.text()


# As tests/support/pd-batch.sh runs Pd.
BATCH = ["-nrt", "-noprefs", "-nogui", "-noaudio", "-batch", "-stderr"]


def expect(name, patch, pd, plugins, options):
    with tempfile.TemporaryDirectory() as tmp:
        shutil.copy(patch, tmp)
        run = subprocess.run([pd] + BATCH + ["-path", plugins] + options
                             + [os.path.join(tmp, name + ".pd")],
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True, timeout=60, check=True)
    lines = [l.rstrip("\r") for l in run.stdout.splitlines() if l.strip()]
    amplitude = re.compile(rf"^{re.escape(name)}-(mc|mono)\.wav: biggest amplitude = (.*)$")
    mono = [m.group(2) for m in map(amplitude.match, lines) if m and m.group(1) == "mono"]
    if len(mono) != 1:
        sys.exit(f"{name}: no mono file written:\n" + "\n".join(lines))
    out = []
    for line in lines:
        m = amplitude.match(line)
        out.append(f"{name}-{m.group(1)}.wav: biggest amplitude = {mono[0]}" if m else line)
    return "\n".join(out) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, (nf, nr, samples, extras) in CASES.items():
        patch = os.path.join(here, name + ".pd")
        with open(patch, "w") as f:
            f.write(make(name, nf, nr, samples, extras))
        if sys.argv[1:2] == ["--expect"]:
            pd, plugins, *options = sys.argv[2:]
            with open(os.path.join(here, name + ".expect"), "w") as f:
                f.write(expect(name, patch, pd, plugins, options))


if __name__ == "__main__":
    main()
