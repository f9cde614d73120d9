#!/usr/bin/env python3
"""[tirovane~] against [phasor~] in real Pd's batch mode, per block: block
sizes 64 and 1024 (a subpatch with [block~ 1024]), 200 objects of a kind
with four frequency inputs, fed alike to both kinds, and 1000 objects with
a steady 440 Hz:

  steady441  [sig~ 441]: a divisor of the rate, so every period is 100
             samples and every wrap lands on a count of exactly 0, which
             the object's steady path cannot take
  steady440  [sig~ 440]: not a divisor, wraps anywhere, what users meet
  block      a new value every block: [osc~ 1] scaled to 300..600 Hz, held
             by [samphold~] whose control is a [phasor~] of one period per
             block (44100/64 or 44100/1024 Hz, exact), so it takes a
             sample at the first sample of each block
  sample     a new value every sample: [osc~ 5] scaled to 300..600 Hz

Each kind (the source alone, "empty"; with phasor~; with tirovane~, into
its middle inlet) is a subpatch of its own with a copy of the source, so
the source's cost is the same in all three and the empty one is
subtracted.

  time          One Pd process per round holds all three subpatches in
                one chain, each between two [tickstamp~] probes (the
                plug-in bench/tickstamp.c), so the kinds alternate block
                by block under the same conditions. A round's figure of a
                kind is the mean of its blocks' times, trimmed of the
                fastest and slowest TRIM of them (outliers: a block cut
                by another process), the first tenth of the blocks left
                out. Not the median: all objects of a kind wrap in the
                same blocks, so the blocks' times have two humps, and the
                median lands in one of them. A round's ratio is
                (tirovane - empty) / (phasor - empty); the result is the
                median of the rounds' ratios, and beside it the same from
                the median of blocks. The order of the three in the chain
                rotates through all six from round to round. Every process
                runs on one core (taskset) at -r 44100.
  instructions  One Pd process per kind under callgrind for a fixed number
                of blocks, collecting only inside Pd's dsp_tick: the
                inclusive instructions of the objects' perform routines
                (vanto_perform*, Pd's phasor_perform) per call, and the
                whole DSP tick per object-block net of the empty patch
                (which adds what Pd spends around the objects, such as
                filling unconnected signal inlets). With them the cache
                simulation's misses of a fixed cache (CACHE): the D1
                misses per object-block are about the cache lines an
                object touches of its own, as the objects' lines together
                outgrow the D1, while a line they share (their input)
                stays in it. Deterministic: one run each. Where Pd has no
                symbol table (Debian's is stripped), only the net figures
                are given for phasor~.

Prints one JSON object.

usage: pd_blocks.py time --plugins DIR --probe DIR --pd LABEL=PROGRAM ...
           [--rounds N] [--cpu K]
       pd_blocks.py instructions --plugins DIR --pd LABEL=PROGRAM ...
           [--jobs N]
A Pd that needs plug-ins of its own (Pd64) is given as
LABEL=PROGRAM,PLUGINS[,PROBE].
"""
import argparse
import collections
import concurrent.futures
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

RATE = 44100
BLOCKS = (64, 1024)
INPUTS = ("steady441", "steady440", "block", "sample")
KINDS = ("empty", "phasor", "tirovane")
# (block, input, objects) of every case: each input with 200 objects, and
# what users meet with 1000, where the objects' lines outgrow the caches.
OBJECTS = 200
MANY = 1000
CASES = [(b, i, OBJECTS) for b in BLOCKS for i in INPUTS] + [(b, "steady440", MANY) for b in BLOCKS]
# Blocks per process (timing), of the block size of the case, for 200
# objects (fewer for more, the same object-blocks): some tenths of a
# second of CPU each.
TIME_BLOCKS = {64: 20000, 1024: 2000}
# The share of blocks left out at each end of a kind's times.
TRIM = 0.02
# Blocks under callgrind, for any number of objects, as an object's first
# blocks cost more: a few seconds per run.
CALLGRIND_BLOCKS = {64: 1000, 1024: 100}
# The simulated caches (size, ways, line): this machine's 32 KiB D1, and
# as the last level a 512 KiB L2, past which 1000 objects' lines go; fixed
# so that the counts are the same on any machine.
CACHE = {"I1": (32768, 8, 64), "D1": (32768, 8, 64), "LL": (524288, 8, 64)}
# The perform routines whose inclusive cost is an object's.
PERFORM = {"tirovane": re.compile(r"^vanto_perform"), "phasor": re.compile(r"^phasor_perform\b")}
TICK = "dsp_tick"


def case_key(label, block, inp, objects):
    return "%s/%d/%s/%d" % (label, block, inp, objects)


def source(inp, block):
    """Objects (lines) of the frequency source; its outlet is the last one."""
    if inp.startswith("steady"):
        return ["sig~ " + inp[len("steady"):]]
    if inp == "sample":
        return ["osc~ 5", "*~ 150", "+~ 450"]
    # One period of the control phasor per block: it falls at the first
    # sample of each block, where samphold~ takes the scaled sine.
    return ["osc~ 1", "*~ 150", "+~ 450", "phasor~ %r" % (RATE / block), "samphold~"]


def source_connects(inp, first):
    """Connections within the source; objects numbered from first."""
    if inp.startswith("steady"):
        return []
    c = [(first, first + 1), (first + 1, first + 2)]
    if inp == "block":
        c += [(first + 2, first + 4, 0), (first + 3, first + 4, 1)]
    return [x if len(x) == 3 else x + (0,) for x in c]


def kind_lines(kind, inp, block, objects, through):
    """The body of one kind's subpatch: the source, the objects fed by it
    and, with through, an [inlet~] passed to an [outlet~] that place the
    subpatch in the probes' chain."""
    objs, conns = [], []
    if through:
        objs += ["inlet~", "outlet~"]
        conns.append((0, 1, 0))
    first = len(objs)
    src = source(inp, block)
    objs += src
    conns += source_connects(inp, first)
    out = first + len(src) - 1
    if kind != "empty":
        obj, inlet = ("phasor~", 0) if kind == "phasor" else ("tirovane~", 1)
        for _ in range(objects):
            conns.append((out, len(objs), inlet))
            objs.append(obj)
    lines = ["#X obj 10 %d %s;" % (10 + 20 * i, o) for i, o in enumerate(objs)]
    lines += ["#X connect %d 0 %d %d;" % c for c in conns]
    return lines


def write_patch(path, case, kinds, seconds, probes, outfile=None):
    """A patch that starts DSP, runs for the given logical time and quits.
    Its [pd bench] has [block~ block] and a subpatch per kind, with probes
    between them when probes is set; case is (block, input, objects)."""
    block, inp, objects = case
    bench = ["#N canvas 0 0 450 300 bench 0;", "#X obj 10 10 block~ %d;" % block]
    n, chain = 1, []
    for i, kind in enumerate(kinds):
        if probes:
            bench.append("#X obj 10 %d tickstamp~ %d;" % (40 + 60 * i, i))
            chain.append(n)
            n += 1
        bench.append("#N canvas 0 0 450 300 %s 0;" % kind)
        bench += kind_lines(kind, inp, block, objects, probes)
        bench.append("#X restore 10 %d pd %s;" % (70 + 60 * i, kind))
        chain.append(n)
        n += 1
    if probes:
        bench.append("#X obj 10 %d tickstamp~ %d;" % (40 + 60 * len(kinds), len(kinds)))
        chain.append(n)
        bench += ["#X connect %d 0 %d 0;" % (a, b) for a, b in zip(chain, chain[1:])]
    quit_msg = "\\; pd quit"
    if outfile:
        quit_msg = "\\; tickstamp write %s " % outfile + quit_msg
    lines = ["#N canvas 0 0 450 300 12;",
             "#X obj 10 10 loadbang;",
             "#X msg 10 40 \\; pd dsp 1;",
             "#X obj 10 70 delay %r;" % (seconds * 1000),
             "#X msg 10 100 %s;" % quit_msg]
    lines += bench
    lines.append("#X restore 10 130 pd bench;")
    lines += ["#X connect 0 0 1 0;", "#X connect 0 0 2 0;", "#X connect 2 0 3 0;"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def pd_command(pd, paths, patch):
    cmd = [pd, "-nrt", "-noprefs", "-nogui", "-noaudio", "-batch", "-r", str(RATE)]
    for p in paths:
        cmd += ["-path", p]
    return cmd + [patch]


def run_pd(cmd, what):
    run = subprocess.run(["timeout", "600"] + cmd, capture_output=True, text=True)
    # Pd's lines, not valgrind's (==pid==).
    said = "\n".join(l for l in run.stderr.splitlines() if not l.startswith("=="))
    if run.returncode != 0 or "couldn't create" in said or "error" in said:
        sys.exit("pd failed on %s (%s): %s" % (what, " ".join(cmd), run.stderr[-800:]))
    return run


def version(pd):
    """The version the Pd says it is, as " 0.53.1", or nothing."""
    try:
        run = subprocess.run([pd, "-version"], capture_output=True, text=True, timeout=20)
    except (OSError, subprocess.TimeoutExpired):
        return ""
    m = re.search(r"Pd-(\d+\.\d+[.-]\d+)", run.stdout + run.stderr)
    return " " + m.group(1) if m else ""


ORDERS = (("empty", "phasor", "tirovane"), ("phasor", "tirovane", "empty"),
          ("tirovane", "empty", "phasor"), ("empty", "tirovane", "phasor"),
          ("tirovane", "phasor", "empty"), ("phasor", "empty", "tirovane"))


def trimmed_mean(values):
    """The mean without the TRIM share of values at each end."""
    v = sorted(values)
    cut = int(len(v) * TRIM)
    return statistics.fmean(v[cut:len(v) - cut])


STATISTICS = {"mean": trimmed_mean, "median": statistics.median}


def measure_time(args, pds, tmp):
    pin = ["taskset", "-c", str(args.cpu)] if shutil.which("taskset") else []
    # Per case and statistic, a list per figure with one entry a round.
    per_round = collections.defaultdict(
        lambda: collections.defaultdict(lambda: collections.defaultdict(list)))
    for r in range(args.rounds):
        order = ORDERS[r % len(ORDERS)]
        for label, pd, plugins, probe in pds:
            for case in CASES:
                block, inp, objects = case
                key = case_key(label, *case)
                blocks = TIME_BLOCKS[block] * OBJECTS // objects
                patch = os.path.join(tmp, "time.pd")
                out = os.path.join(tmp, "stamps.txt")
                if os.path.exists(out):
                    os.remove(out)
                write_patch(patch, case, order, blocks * block / RATE, True, out)
                run_pd(pin + pd_command(pd, [plugins, probe], patch), key)
                with open(out) as f:
                    rows = [[int(v) for v in line.split()] for line in f if line.strip()]
                rows = rows[len(rows) // 10:]
                if len(rows) < blocks // 2:
                    sys.exit("%s: only %d blocks stamped" % (key, len(rows)))
                for stat, fn in STATISTICS.items():
                    t = {k: fn([row[i] for row in rows]) for i, k in enumerate(order)}
                    phasor = t["phasor"] - t["empty"]
                    tiro = t["tirovane"] - t["empty"]
                    if phasor <= 0 or tiro <= 0:
                        sys.exit("%s: the objects took no time (%r): not between the probes?"
                                 % (key, t))
                    got = per_round[key][stat]
                    got["ratio"].append(tiro / phasor)
                    got["phasor_ns"].append(phasor / objects)
                    got["tirovane_ns"].append(tiro / objects)
                    got["empty_ns"].append(t["empty"])
    cases = {}
    for key, stats in per_round.items():
        cases[key] = {}
        for stat, got in stats.items():
            rs = got["ratio"]
            cases[key][stat] = {
                "ratio": statistics.median(rs),
                "ratio_min": min(rs),
                "ratio_max": max(rs),
                "phasor_ns": statistics.median(got["phasor_ns"]),
                "tirovane_ns": statistics.median(got["tirovane_ns"]),
                "empty_ns": statistics.median(got["empty_ns"]),
                # Round by round, to compare one Pd with another.
                "rounds_tirovane_ns": got["tirovane_ns"],
            }
    return {"rounds": args.rounds, "trim": TRIM, "cpu": args.cpu,
            "blocks": {str(b): TIME_BLOCKS[b] for b in BLOCKS}, "objects": OBJECTS,
            "cases": cases}


def parse_callgrind(path):
    """The events counted, and the inclusive costs (a dict of event to
    count) and calls of each function of a callgrind output file (names
    compressed or not)."""
    names, calls = {}, collections.Counter()
    incl = collections.defaultdict(collections.Counter)
    events, positions = ["Ir"], 1
    fn = cfn = None
    pending = False

    def name(given):
        m = re.match(r"\((\d+)\)(?: (.*))?$", given)
        if not m:
            return given
        if m.group(2) is not None:
            names[m.group(1)] = m.group(2)
        return names[m.group(1)]

    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("events:"):
                events = line.split()[1:]
            elif line.startswith("positions:"):
                positions = len(line.split()) - 1
            elif line.startswith("fn="):
                fn = name(line[3:])
            elif line.startswith("cfn="):
                cfn = name(line[4:])
            elif line.startswith("calls="):
                calls[cfn] += int(line[6:].split()[0])
                pending = True
            elif line and (line[0].isdigit() or line[0] in "+-*"):
                # Positions, then the costs of the events in order, those
                # at the end left out where they are 0.
                costs = dict(zip(events, map(int, line.split()[positions:])))
                if pending:
                    # The inclusive cost of a call, counted to the caller
                    # unless it calls itself.
                    if cfn != fn:
                        incl[fn].update(costs)
                    pending = False
                else:
                    incl[fn].update(costs)
    return events, incl, calls


# The figures taken from the events: instructions, and the data misses of
# the D1 and of the last level, reads and writes together.
FIGURES = {"ir": ("Ir",), "d1": ("D1mr", "D1mw"), "ll": ("DLmr", "DLmw")}


def figures(costs):
    return {k: sum(costs[e] for e in evs) for k, evs in FIGURES.items()}


def callgrind_run(pd, plugins, case, kind, tmp):
    block, inp, objects = case
    base = os.path.join(tmp, "%s-%d-%s-%d-%s" % (os.path.basename(pd), block, inp, objects, kind))
    patch, out = base + ".pd", base + ".callgrind"
    write_patch(patch, case, (kind,), CALLGRIND_BLOCKS[block] * block / RATE, False)
    cache = ["--%s=%d,%d,%d" % ((level,) + c) for level, c in CACHE.items()]
    cmd = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
           "--toggle-collect=" + TICK, "--cache-sim=yes"] + cache + pd_command(pd, [plugins], patch)
    run_pd(cmd, "%s %d %s %d %s under callgrind" % (pd, block, inp, objects, kind))
    events, incl, calls = parse_callgrind(out)
    ticks = calls[TICK]
    if not ticks:
        sys.exit("callgrind saw no %s in %s" % (TICK, pd))
    missing = [e for evs in FIGURES.values() for e in evs if e not in events]
    if missing:
        sys.exit("callgrind counted no %s in %s" % (", ".join(missing), pd))
    r = {"ticks": ticks, "tick": figures(incl[TICK])}
    if kind != "empty":
        found = [f for f in incl if PERFORM[kind].search(f)]
        if found:
            r["perform"] = figures(sum((incl[f] for f in found), collections.Counter()))
            r["perform_calls"] = sum(calls[f] for f in found)
            r["perform_names"] = sorted(found)
    return r


def measure_instructions(args, pds, tmp):
    runs = {}
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for label, pd, plugins, _ in pds:
            for case in CASES:
                for kind in KINDS:
                    runs[(label, case, kind)] = pool.submit(
                        callgrind_run, pd, plugins, case, kind, tmp)
        res = {k: f.result() for k, f in runs.items()}
    cases = {}
    for label, *_ in pds:
        for case in CASES:
            block, _, objects = case
            out = {}
            empty = res[(label, case, "empty")]
            for kind in ("phasor", "tirovane"):
                r = res[(label, case, kind)]
                # Pd's ticks are 64 samples; an object-block is one call
                # of the object at the subpatch's block size.
                d = {"object_blocks": r["ticks"] * 64 // block * objects}
                for k in FIGURES:
                    per_tick = r["tick"][k] / r["ticks"] - empty["tick"][k] / empty["ticks"]
                    d["net_" + k] = per_tick * block / 64 / objects
                if "perform_calls" in r:
                    for k in FIGURES:
                        d["perform_" + k] = r["perform"][k] / r["perform_calls"]
                    d["perform_calls"] = r["perform_calls"]
                    d["perform_names"] = r["perform_names"]
                out[kind] = d
            cases[case_key(label, *case)] = out
    return {"objects": OBJECTS, "blocks": {str(b): CALLGRIND_BLOCKS[b] for b in BLOCKS},
            "cache": {level: list(c) for level, c in CACHE.items()}, "cases": cases}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("mode", choices=("time", "instructions"))
    ap.add_argument("--plugins", required=True, help="directory of tirovane~")
    ap.add_argument("--probe", help="directory of tickstamp~ (time)")
    ap.add_argument("--pd", action="append", required=True,
                    help="LABEL=PROGRAM[,PLUGINS[,PROBE]]")
    ap.add_argument("--rounds", type=int, default=12)
    ap.add_argument("--cpu", type=int, default=os.cpu_count() - 1)
    ap.add_argument("--jobs", type=int, default=min(8, os.cpu_count()))
    args = ap.parse_args()
    pds = []
    for p in args.pd:
        label, _, given = p.partition("=")
        parts = given.split(",")
        prog = parts[0]
        plugins = parts[1] if len(parts) > 1 else args.plugins
        probe = parts[2] if len(parts) > 2 else args.probe
        if not prog or len(parts) > 3:
            sys.exit("--pd takes LABEL=PROGRAM[,PLUGINS[,PROBE]], not %s" % p)
        if args.mode == "time" and not probe:
            sys.exit("time needs a probe for %s" % label)
        pds.append((label + version(prog), prog, os.path.abspath(plugins),
                    os.path.abspath(probe) if probe else None))
    tmp = tempfile.mkdtemp(prefix="tirovane-blocks-")
    try:
        if args.mode == "time":
            out = measure_time(args, pds, tmp)
        else:
            out = measure_instructions(args, pds, tmp)
        out["pds"] = [label for label, *_ in pds]
        out["rate"] = RATE
        print(json.dumps(out, indent=1))
    finally:
        shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
