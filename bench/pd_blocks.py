#!/usr/bin/env python3
"""200 [tirovane~] against 200 [phasor~] in real Pd's batch mode, per block:
block sizes 64 and 1024 (a subpatch with [block~ 1024]) and three
frequency inputs, fed alike to both kinds:

  steady  [sig~ 441]
  block   a new value every block: [osc~ 1] scaled to 300..600 Hz, held by
          [samphold~] whose control is a [phasor~] of one period per block
          (44100/64 or 44100/1024 Hz, exact), so it takes a sample at the
          first sample of each block
  sample  a new value every sample: [osc~ 5] scaled to 300..600 Hz

Each kind (the source alone, "empty"; with 200 phasor~; with 200
tirovane~, into its middle inlet) is a subpatch of its own with a copy of
the source, so the source's cost is the same in all three and the empty
one is subtracted.

  time          One Pd process per round holds all three subpatches in
                one chain, each between two [tickstamp~] probes (the
                plug-in bench/tickstamp.c), so the kinds alternate block
                by block under the same conditions. A round's figure of a
                kind is the median of its blocks' times (the first tenth
                of the blocks left out); its ratio is (tirovane - empty) /
                (phasor - empty). The order of the three in the chain
                rotates through all six from round to round. The result is
                the median of the rounds' ratios. Every process runs on
                one core (taskset) at -r 44100.
  instructions  One Pd process per kind under callgrind for a fixed number
                of blocks, collecting only inside Pd's dsp_tick: the
                inclusive instructions of the objects' perform routines
                (vanto_perform*, Pd's phasor_perform) per call, and the
                whole DSP tick per object-block net of the empty patch
                (which adds what Pd spends around the objects, such as
                filling unconnected signal inlets). Deterministic: one run
                each. Where Pd has no symbol table (Debian's is stripped),
                only the net figure is given for phasor~.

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

OBJECTS = 200
RATE = 44100
BLOCKS = (64, 1024)
INPUTS = ("steady", "block", "sample")
KINDS = ("empty", "phasor", "tirovane")
# Blocks per process (timing), of the block size of the case: some tenths
# of a second of CPU each.
TIME_BLOCKS = {64: 20000, 1024: 2000}
# Blocks under callgrind: a few seconds per run.
CALLGRIND_BLOCKS = {64: 1000, 1024: 100}
# The perform routines whose inclusive cost is an object's.
PERFORM = {"tirovane": re.compile(r"^vanto_perform"), "phasor": re.compile(r"^phasor_perform\b")}
TICK = "dsp_tick"


def source(inp, block):
    """Objects (lines) of the frequency source; its outlet is the last one."""
    if inp == "steady":
        return ["sig~ 441"]
    if inp == "sample":
        return ["osc~ 5", "*~ 150", "+~ 450"]
    # One period of the control phasor per block: it falls at the first
    # sample of each block, where samphold~ takes the scaled sine.
    return ["osc~ 1", "*~ 150", "+~ 450", "phasor~ %r" % (RATE / block), "samphold~"]


def source_connects(inp, first):
    """Connections within the source; objects numbered from first."""
    if inp == "steady":
        return []
    c = [(first, first + 1), (first + 1, first + 2)]
    if inp == "block":
        c += [(first + 2, first + 4, 0), (first + 3, first + 4, 1)]
    return [x if len(x) == 3 else x + (0,) for x in c]


def kind_lines(kind, inp, block, through):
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
        for _ in range(OBJECTS):
            conns.append((out, len(objs), inlet))
            objs.append(obj)
    lines = ["#X obj 10 %d %s;" % (10 + 20 * i, o) for i, o in enumerate(objs)]
    lines += ["#X connect %d 0 %d %d;" % c for c in conns]
    return lines


def write_patch(path, block, inp, kinds, seconds, probes, outfile=None):
    """A patch that starts DSP, runs for the given logical time and quits.
    Its [pd bench] has [block~ block] and a subpatch per kind, with probes
    between them when probes is set."""
    bench = ["#N canvas 0 0 450 300 bench 0;", "#X obj 10 10 block~ %d;" % block]
    n, chain = 1, []
    for i, kind in enumerate(kinds):
        if probes:
            bench.append("#X obj 10 %d tickstamp~ %d;" % (40 + 60 * i, i))
            chain.append(n)
            n += 1
        bench.append("#N canvas 0 0 450 300 %s 0;" % kind)
        bench += kind_lines(kind, inp, block, probes)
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


def measure_time(args, pds, tmp):
    pin = ["taskset", "-c", str(args.cpu)] if shutil.which("taskset") else []
    ratios = collections.defaultdict(list)
    net = collections.defaultdict(lambda: collections.defaultdict(list))
    for r in range(args.rounds):
        order = ORDERS[r % len(ORDERS)]
        for label, pd, plugins, probe in pds:
            for block in BLOCKS:
                for inp in INPUTS:
                    case = "%s/%d/%s" % (label, block, inp)
                    patch = os.path.join(tmp, "time.pd")
                    out = os.path.join(tmp, "stamps.txt")
                    if os.path.exists(out):
                        os.remove(out)
                    write_patch(patch, block, inp, order, TIME_BLOCKS[block] * block / RATE,
                                True, out)
                    run_pd(pin + pd_command(pd, [plugins, probe], patch), case)
                    with open(out) as f:
                        rows = [[int(v) for v in line.split()] for line in f if line.strip()]
                    rows = rows[len(rows) // 10:]
                    if len(rows) < TIME_BLOCKS[block] // 2:
                        sys.exit("%s: only %d blocks stamped" % (case, len(rows)))
                    med = {k: statistics.median(row[i] for row in rows)
                           for i, k in enumerate(order)}
                    phasor = med["phasor"] - med["empty"]
                    tiro = med["tirovane"] - med["empty"]
                    if phasor <= 0 or tiro <= 0:
                        sys.exit("%s: the objects took no time (%r): not between the probes?"
                                 % (case, med))
                    ratios[case].append(tiro / phasor)
                    net[case]["phasor"].append(phasor / OBJECTS)
                    net[case]["tirovane"].append(tiro / OBJECTS)
                    net[case]["empty"].append(med["empty"])
    cases = {}
    for case, rs in ratios.items():
        cases[case] = {
            "ratio": statistics.median(rs),
            "ratio_min": min(rs),
            "ratio_max": max(rs),
            "phasor_ns": statistics.median(net[case]["phasor"]),
            "tirovane_ns": statistics.median(net[case]["tirovane"]),
            "empty_ns": statistics.median(net[case]["empty"]),
        }
    return {"rounds": args.rounds, "objects": OBJECTS, "cpu": args.cpu,
            "blocks": {str(b): TIME_BLOCKS[b] for b in BLOCKS}, "cases": cases}


def parse_callgrind(path):
    """Inclusive instructions and calls of each function of a callgrind
    output file (names compressed or not)."""
    names, incl, calls = {}, collections.Counter(), collections.Counter()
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
            if line.startswith("fn="):
                fn = name(line[3:])
            elif line.startswith("cfn="):
                cfn = name(line[4:])
            elif line.startswith("calls="):
                calls[cfn] += int(line[6:].split()[0])
                pending = True
            elif line and (line[0].isdigit() or line[0] in "+-*"):
                cost = int(line.split()[-1])
                if pending:
                    # The inclusive cost of a call, counted to the caller
                    # unless it calls itself.
                    if cfn != fn:
                        incl[fn] += cost
                    pending = False
                else:
                    incl[fn] += cost
    return incl, calls


def callgrind_run(pd, plugins, block, inp, kind, tmp):
    base = os.path.join(tmp, "%s-%d-%s-%s" % (os.path.basename(pd), block, inp, kind))
    patch, out = base + ".pd", base + ".callgrind"
    write_patch(patch, block, inp, (kind,), CALLGRIND_BLOCKS[block] * block / RATE, False)
    cmd = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
           "--toggle-collect=" + TICK] + pd_command(pd, [plugins], patch)
    run_pd(cmd, "%s %d %s %s under callgrind" % (pd, block, inp, kind))
    incl, calls = parse_callgrind(out)
    ticks = calls[TICK]
    if not ticks:
        sys.exit("callgrind saw no %s in %s" % (TICK, pd))
    r = {"ticks": ticks, "tick_ir": incl[TICK]}
    if kind != "empty":
        found = [f for f in incl if PERFORM[kind].search(f)]
        if found:
            r["perform_ir"] = sum(incl[f] for f in found)
            r["perform_calls"] = sum(calls[f] for f in found)
            r["perform"] = sorted(found)
    return r


def measure_instructions(args, pds, tmp):
    runs = {}
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for label, pd, plugins, _ in pds:
            for block in BLOCKS:
                for inp in INPUTS:
                    for kind in KINDS:
                        runs[(label, block, inp, kind)] = pool.submit(
                            callgrind_run, pd, plugins, block, inp, kind, tmp)
        res = {k: f.result() for k, f in runs.items()}
    cases = {}
    for label, *_ in pds:
        for block in BLOCKS:
            for inp in INPUTS:
                case = {}
                empty = res[(label, block, inp, "empty")]
                for kind in ("phasor", "tirovane"):
                    r = res[(label, block, inp, kind)]
                    # Pd's ticks are 64 samples; an object-block is one
                    # call of the object at the subpatch's block size.
                    per_tick = r["tick_ir"] / r["ticks"] - empty["tick_ir"] / empty["ticks"]
                    d = {"net": per_tick * block / 64 / OBJECTS,
                         "object_blocks": r["ticks"] * 64 // block * OBJECTS}
                    if "perform_calls" in r:
                        d["perform"] = r["perform_ir"] / r["perform_calls"]
                        d["perform_calls"] = r["perform_calls"]
                        d["perform_names"] = r["perform"]
                    case[kind] = d
                cases["%s/%d/%s" % (label, block, inp)] = case
    return {"objects": OBJECTS, "blocks": {str(b): CALLGRIND_BLOCKS[b] for b in BLOCKS},
            "cases": cases}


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
