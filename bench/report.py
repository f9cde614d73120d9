#!/usr/bin/env python3
"""Prints the table of make bench from the results in a directory:
compute.json (Google Benchmark, Linux), layer.json (layer_timer, Linux),
pd.json (pd_bench.py), pd_blocks_time.json and pd_blocks_instructions.json
(pd_blocks.py) and windows.jsonl (compute_timer under wine). With
--instructions only the lines of pd_blocks_instructions.json, with
--blocks only those of both pd_blocks files.

usage: report.py [--instructions | --blocks] <results directory>
"""
import json
import os
import sys


def gbench(path):
    """Median CPU time per iteration (ns) of each benchmark."""
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"])
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
        out[name] = b["cpu_time"] * scale
    return out


# The goal of tirovane~ / phasor~ per block size and frequency input.
BLOCK_GOALS = {(64, "steady"): 0.5, (64, "block"): 0.7, (64, "sample"): 0.7, (1024, "steady"): 0.3}
INPUT_NAMES = {"steady": "steady", "block": "a new value every block",
               "sample": "a new value every sample"}


def block_cases(data):
    """(case key, Pd, block, input) in the order of the table."""
    out = []
    for key in data["cases"]:
        pd, block, inp = key.rsplit("/", 2)
        out.append((key, pd, int(block), inp))
    order = {"steady": 0, "block": 1, "sample": 2}
    return sorted(out, key=lambda c: (data["pds"].index(c[1]), c[2], order[c[3]]))


def block_rows(row, d, timed):
    """The lines of pd_blocks.py: per Pd, block size and frequency input
    the time ratio (when timed) and the instructions."""
    with open(os.path.join(d, "pd_blocks_instructions.json")) as f:
        ins = json.load(f)
    tim = None
    if timed:
        with open(os.path.join(d, "pd_blocks_time.json")) as f:
            tim = json.load(f)
    for key, pd, block, inp in block_cases(ins):
        # Pd64's goal is the 32-bit object's cost per channel, not a share
        # of its own phasor~, whose arithmetic is double's.
        pd64 = pd.startswith("pd64")
        goal = None if pd64 else BLOCK_GOALS.get((block, inp))
        what = "%s, block %d, %s: %d tirovane~ / phasor~" % (
            pd, block, INPUT_NAMES[inp], ins["objects"])
        if tim is not None:
            t = tim["cases"][key]
            row(what + ", time",
                "%.1f / %.1f ns per object-block, empty subtracted; median of %d per-round "
                "ratios (%.2f-%.2f), interleaved per block on CPU %d" % (
                    t["tirovane_ns"], t["phasor_ns"], tim["rounds"], t["ratio_min"],
                    t["ratio_max"], tim["cpu"]),
                t["ratio"], goal)
            what = "  the same"
        c = ins["cases"][key]
        tiro, phasor = c["tirovane"], c["phasor"]
        perf = "perform routines %s / %s" % (
            "%.0f" % tiro["perform"] if "perform" in tiro else "not found",
            "%.0f" % phasor["perform"] if "perform" in phasor else "not named (stripped Pd)")
        row(what + ", instructions (callgrind)",
            "%.0f / %.0f per object-block, Pd's DSP tick net of the empty patch; %s" % (
                tiro["net"], phasor["net"], perf),
            tiro["net"] / phasor["net"], goal)
        narrow = "pd" + pd[len("pd64"):]
        if pd64 and narrow in ins["pds"]:
            key32 = "%s/%d/%s" % (narrow, block, inp)
            base = ins["cases"][key32]["tirovane"]["net"]
            row("  tirovane~ in %s / in %s, instructions (callgrind)" % (pd, narrow),
                "%.0f / %.0f per object-block (one channel), net of the empty patch" % (
                    tiro["net"], base),
                tiro["net"] / base, 1.0)


def main():
    args = sys.argv[1:]
    only = args[0] if args[:1] in (["--instructions"], ["--blocks"]) else None
    d = args[-1]
    rows = []  # (what, figures, ratio, target, met)

    def row(what, figures, ratio, target=None, better="low"):
        met = ""
        if target is not None:
            ok = ratio <= target if better == "low" else ratio >= target
            met = "yes" if ok else "NO"
        tgt = "" if target is None else ("<= %g" % target if better == "low" else ">= %g" % target)
        rows.append((what, figures, "%.3g" % ratio, tgt, met))

    if only:
        block_rows(row, d, only == "--blocks")
        print_table(rows)
        return

    c = gbench(os.path.join(d, "compute.json"))
    for case, target in (("steady", 8), ("changing", 4), ("toggling", 2.5)):
        base, fast = c["baseline/" + case], c["fast/" + case]
        row("compute, %s: per-sample model / fast" % case,
            "%.1f / %.1f ns per 64" % (base, fast), base / fast, target, "high")
    off = c["fast/denormal_off"]
    for case in ("freq", "reset", "both"):
        den = c["fast/denormal_" + case]
        # "No more" within the noise of two runs of one code path.
        row("compute, FTZ+DAZ: subnormal %s / normal inputs" % case,
            "%.1f / %.1f ns per 64" % (den, off), den / off, 1.05)
    row("  (the per-sample model, the same)",
        "%.1f / %.1f ns per 64" % (c["baseline/denormal_both"], c["baseline/denormal_off"]),
        c["baseline/denormal_both"] / c["baseline/denormal_off"])

    with open(os.path.join(d, "layer.json")) as f:
        lay = json.load(f)
    for shared in ("", "_shared"):
        steady = lay["steady" + shared]["ns"]
        call = lay["call" + shared]["ns"]
        label = "outlet shares the reset inlet's vector" if shared else "separate vectors"
        kinds = (("fading_out", "fading out, all blocks of a fade", 1.25),
                 ("fading_in", "fading in, all blocks of a fade", 1.25),
                 ("mid_fade_out", "fading out, the block mid-fade", 1.25),
                 ("mid_fade_in", "fading in, the block mid-fade", 1.25),
                 ("bypassed", "bypassed (2 in, 1 out)", 0.1))
        for kind, what, target in kinds:
            k = lay[kind + shared]
            row("layer, %s: %s / steady block" % (label, what),
                "%.1f / %.1f ns, median of %d rounds at %d places" % (
                    k["ns"], steady, lay["rounds"], lay["places"]),
                k["per_steady"], target)
            row("  the same, net of the call (%.1f ns)" % call,
                "%.1f / %.1f ns" % (k["ns"] - call, steady - call), k["net_per_steady"], target)

    with open(os.path.join(d, "pd.json")) as f:
        pd = json.load(f)
    row("Pd -batch: %d tirovane~ / %d phasor~, %d s" % (pd["objects"], pd["objects"], pd["seconds"]),
        "%.3f / %.3f s CPU, empty subtracted; median of %d per-round ratios" % (
            pd["tirovane_s"], pd["phasor_s"], pd["rounds"]),
        pd["tirovane_per_phasor"], 0.9)
    row("Pd -batch: tirovane~ / the fexpr~ idiom, per object",
        "%.3g / %.3g s per object-second" % (pd["tirovane_per_object_second_s"],
                                              pd["fexpr_per_object_second_s"]),
        pd["tirovane_per_fexpr"])
    row("Pd -batch: the fexpr~ idiom / phasor~, per object",
        "%.3g / %.3g s per object-second" % (pd["fexpr_per_object_second_s"],
                                              pd["phasor_per_object_second_s"]),
        pd["fexpr_per_phasor"])

    block_rows(row, d, True)

    win = {}
    with open(os.path.join(d, "windows.jsonl")) as f:
        for line in f:
            line = line.strip()
            if line:
                r = json.loads(line)
                win[r["name"]] = r["ns_per_block"]
    for case in ("steady", "changing", "toggling"):
        base, fast = win["baseline/" + case], win["fast/" + case]
        row("Windows build under wine, %s: model / fast" % case,
            "%.1f / %.1f ns per 64" % (base, fast), base / fast)
    print_table(rows)


def print_table(rows):
    head = ("measure", "from", "ratio", "target", "met")
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(5)]
    line = lambda r: "  ".join(r[i].ljust(widths[i]) for i in range(5)).rstrip()
    print(line(head))
    print(line(tuple("-" * w for w in widths)))
    for r in rows:
        print(line(r))
    if any(r[4] == "NO" for r in rows):
        print("\nsome targets not met")


if __name__ == "__main__":
    main()
