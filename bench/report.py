#!/usr/bin/env python3
"""Prints the table of make bench from the results in a directory:
compute.json (Google Benchmark, Linux), layer.json (layer_timer, Linux),
pd.json (pd_bench.py), pd_blocks_time.json and pd_blocks_instructions.json
(pd_blocks.py) and windows.jsonl (compute_timer under wine), and after it
the short table of the goals of tirovane~ in Pd. With --instructions only
the lines of pd_blocks_instructions.json, with --blocks only those of both
pd_blocks files, each with the goals' table.

usage: report.py [--instructions | --blocks] <results directory>
"""
import json
import os
import statistics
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


INPUT_NAMES = {"steady441": "steady 441 Hz (a divisor of the rate)",
               "steady440": "steady 440 Hz (not a divisor: what users meet)",
               "block": "a new value every block", "sample": "a new value every sample"}
INPUT_ORDER = {inp: i for i, inp in enumerate(INPUT_NAMES)}


def has_avx512():
    try:
        with open("/proc/cpuinfo") as f:
            return "avx512f" in f.read().split()
    except OSError:
        return False


def goals(pd, block, inp):
    """The goals (time, instructions) of tirovane~ / phasor~ in a Pd at a
    block size and frequency input; None where there is none."""
    steady = inp.startswith("steady")
    if pd.startswith("pd64"):
        return None, None
    if "0.56" in pd:
        if block == 64:
            return (0.40, 0.40) if steady else (0.65, 0.65)
        if steady:
            # With AVX-512's sixteen lanes a tighter one in time.
            return (0.17 if has_avx512() else 0.20), 0.20
    if "0.53.1" in pd and block == 64 and steady:
        return 0.48, None
    return None, None


# The share by which the ratio from the median of blocks differs from the
# one from their mean where it is printed too.
MEDIAN_SAYS = 0.02

# Pd64's goal: its object per channel against the 32-bit object, not a
# share of its own phasor~, whose arithmetic is double's.
PD64_GOAL = {(64, "steady441"): 1.1, (64, "steady440"): 1.1}


def block_cases(data):
    """(case key, Pd, block, input, objects) in the order of the table."""
    out = []
    for key in data["cases"]:
        pd, block, inp, objects = key.rsplit("/", 3)
        out.append((key, pd, int(block), inp, int(objects)))
    return sorted(out, key=lambda c: (data["pds"].index(c[1]), c[4], c[2], INPUT_ORDER[c[3]]))


def goal_text(time_goal, ins_goal, unit=""):
    if time_goal == ins_goal:
        return "<= %g%s in both" % (time_goal, unit)
    if ins_goal is None:
        return "<= %g%s in time" % (time_goal, unit)
    return "<= %g%s in time, <= %g%s in instructions" % (time_goal, unit, ins_goal, unit)


def goal_line(case, ins, tim, d1, time_goal, ins_goal, unit=""):
    """A line of the goals' table: the case, its instructions and time
    (each a figure and its ratio; time None where not timed), D1 misses
    (tirovane~, phasor~), the goal and whether it is met."""
    missed = []
    if ins_goal is not None and ins[1] > ins_goal:
        missed.append("instructions")
    if tim is not None and time_goal is not None and tim[1] > time_goal:
        missed.append("time")
    untimed = tim is None and time_goal is not None
    return (case, "%.0f (%.3g%s)" % (ins[0], ins[1], unit),
            "-" if tim is None else "%.1f ns (%.3g%s)" % (tim[0], tim[1], unit),
            "%.1f (%.1f)" % d1, goal_text(time_goal, ins_goal, unit),
            "NO (%s)" % ", ".join(missed) if missed else ("not timed" if untimed else "yes"))


def block_rows(row, d, timed):
    """The lines of pd_blocks.py: per Pd, objects, block size and frequency
    input the time ratio (when timed), the instructions and the cache
    misses. Returns the lines of the goals' table."""
    with open(os.path.join(d, "pd_blocks_instructions.json")) as f:
        ins = json.load(f)
    tim = None
    if timed:
        with open(os.path.join(d, "pd_blocks_time.json")) as f:
            tim = json.load(f)
    d1, ll = ins["cache"]["D1"], ins["cache"]["LL"]
    cache = "D1 %d KiB, LL %d KiB" % (d1[0] // 1024, ll[0] // 1024)
    summary = []
    for key, pd, block, inp, objects in block_cases(ins):
        time_goal, ins_goal = goals(pd, block, inp)
        what = "%s, block %d, %s: %d tirovane~ / phasor~" % (pd, block, INPUT_NAMES[inp], objects)
        pd64 = pd.startswith("pd64")
        narrow = "pd" + pd[len("pd64"):]
        key32 = "%s/%d/%s/%d" % (narrow, block, inp, objects)
        pd64_goal = PD64_GOAL.get((block, inp))
        case = "%s, %d, %s, %d objects" % (pd, block, inp, objects)
        tim_fig = None
        if tim is not None:
            t = tim["cases"][key]
            m = t["mean"]
            row(what + ", time",
                "%.1f / %.1f ns per object-block, empty subtracted; trimmed mean of blocks "
                "(%g %% off each end), median of %d per-round ratios (%.2f-%.2f), CPU %d" % (
                    m["tirovane_ns"], m["phasor_ns"], 100 * tim["trim"], tim["rounds"],
                    m["ratio_min"], m["ratio_max"], tim["cpu"]),
                m["ratio"], time_goal)
            tim_fig = (m["tirovane_ns"], m["ratio"])
            med = t["median"]
            if abs(med["ratio"] / m["ratio"] - 1) > MEDIAN_SAYS:
                row("  the same from the median of blocks (it lands in one of their humps)",
                    "%.1f / %.1f ns per object-block; median of %d per-round ratios (%.2f-%.2f)" % (
                        med["tirovane_ns"], med["phasor_ns"], tim["rounds"], med["ratio_min"],
                        med["ratio_max"]),
                    med["ratio"])
            what = "  the same"
        c = ins["cases"][key]
        tiro, phasor = c["tirovane"], c["phasor"]
        perf = "perform routines %s / %s" % (
            "%.0f" % tiro["perform_ir"] if "perform_ir" in tiro else "not found",
            "%.0f" % phasor["perform_ir"] if "perform_ir" in phasor else "not named (stripped Pd)")
        row(what + ", instructions (callgrind)",
            "%.0f / %.0f per object-block, Pd's DSP tick net of the empty patch; %s; "
            "D1 misses %.1f / %.1f" % (tiro["net_ir"], phasor["net_ir"], perf, tiro["net_d1"],
                                       phasor["net_d1"]),
            tiro["net_ir"] / phasor["net_ir"], ins_goal)
        # About the cache lines an object touches of its own per block;
        # the more objects, the more they matter.
        if objects > ins["objects"]:
            row("  the same, D1 misses (callgrind, %s)" % cache,
                "%.1f / %.1f per object-block, net of the empty patch; LL %.1f / %.1f" % (
                    tiro["net_d1"], phasor["net_d1"], tiro["net_ll"], phasor["net_ll"]),
                tiro["net_d1"] / phasor["net_d1"])
        d1_both = (tiro["net_d1"], phasor["net_d1"])
        if pd64:
            # Its time in the goals' table is against the 32-bit object.
            tim_fig = None
        if pd64 and tim is not None and key32 in tim["cases"]:
            # Round by round: the two Pds ran one after the other.
            ours = tim["cases"][key]["mean"]
            narrow_ns = tim["cases"][key32]["mean"]
            ratios = [a / b for a, b in zip(ours["rounds_tirovane_ns"],
                                            narrow_ns["rounds_tirovane_ns"])]
            row("  tirovane~ in %s / in %s, time" % (pd, narrow),
                "%.1f / %.1f ns per object-block (one channel); median of %d per-round "
                "ratios (%.2f-%.2f)" % (ours["tirovane_ns"], narrow_ns["tirovane_ns"],
                                        len(ratios), min(ratios), max(ratios)),
                statistics.median(ratios), pd64_goal)
            tim_fig = (ours["tirovane_ns"], statistics.median(ratios))
        if pd64 and key32 in ins["cases"]:
            base = ins["cases"][key32]["tirovane"]["net_ir"]
            row("  tirovane~ in %s / in %s, instructions (callgrind)" % (pd, narrow),
                "%.0f / %.0f per object-block (one channel), net of the empty patch" % (
                    tiro["net_ir"], base),
                tiro["net_ir"] / base, pd64_goal)
            if pd64_goal is not None:
                summary.append(goal_line(case, (tiro["net_ir"], tiro["net_ir"] / base), tim_fig,
                                         d1_both, pd64_goal, pd64_goal, "x " + narrow))
        elif time_goal is not None or ins_goal is not None:
            summary.append(goal_line(case, (tiro["net_ir"], tiro["net_ir"] / phasor["net_ir"]),
                                     tim_fig, d1_both, time_goal, ins_goal))
    return summary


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
        goals_met = block_rows(row, d, only == "--blocks")
        print_table(rows)
        print_goals(goals_met)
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

    goals_met = block_rows(row, d, True)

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
    print_goals(goals_met)


def print_columns(head, rows):
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(len(head))]
    line = lambda r: "  ".join(r[i].ljust(widths[i]) for i in range(len(head))).rstrip()
    print(line(head))
    print(line(tuple("-" * w for w in widths)))
    for r in rows:
        print(line(r))


def print_table(rows):
    print_columns(("measure", "from", "ratio", "target", "met"), rows)
    if any(r[4] == "NO" for r in rows):
        print("\nsome targets not met")


def print_goals(lines):
    """The lines with a goal of tirovane~ against phasor~ in Pd, in short:
    per object-block, the ratio to phasor~ (Pd64: to the 32-bit object)."""
    print("\ntirovane~ per object-block, and its ratio to phasor~ (Pd64's: to the 32-bit "
          "object in Pd 0.56); time is the trimmed mean of blocks; D1 misses of tirovane~ "
          "(of phasor~), about the cache lines each touches of its own")
    print_columns(("Pd, block, frequency, objects", "instructions", "time", "D1 misses", "goal",
                   "met"), lines)


if __name__ == "__main__":
    main()
