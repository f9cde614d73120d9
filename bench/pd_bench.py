#!/usr/bin/env python3
"""The plug-in in real Pd, in batch mode (logical time as fast as it goes):
a patch of 200 [tirovane~] fed by one [sig~ 441] against the same patch of
200 [phasor~ 441], and against [fexpr~] computing the held-frequency
recurrence, the idiom a user without the plug-in would build. The empty
patch (the [sig~] alone) is subtracted; rounds are interleaved, and the
ratio is the median of the ratios within each round, so that a change of
the machine's pace between rounds moves both sides alike (CPU time of
each process rather than wall time: other work on the machine moves it
less). Prints one JSON object.

usage: pd_bench.py <pd program> <plug-in directory> [rounds]
"""
import json
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile

OBJECTS = 200
SECONDS = 60
# [fexpr~] is some hundred times slower: fewer objects, less time, and
# the cost taken per object and second.
FEXPR_OBJECTS = 4
FEXPR_SECONDS = 5

# Held frequency in $y1, phase in $y2: the frequency is taken in when the
# phase stopped rising, the phase steps by the held frequency.
FEXPR = ("fexpr~ if($y2[-1] < $y2[-2] || $y2[-1] == 0 \\, $x1[0] \\, $y1[-1]) \\; "
         "fmod($y2[-1] + $y1[-1] / 44100 \\, 1)")


def patch(path, obj, count, seconds, inlet=0):
    lines = ["#N canvas 0 0 450 300 12;",
             "#X obj 10 10 loadbang;",
             "#X msg 10 40 \\; pd dsp 1;",
             "#X obj 10 70 delay %d;" % (seconds * 1000),
             "#X msg 10 100 \\; pd quit;",
             "#X obj 10 130 sig~ 441;"]
    connects = ["#X connect 0 0 1 0;", "#X connect 0 0 2 0;", "#X connect 2 0 3 0;"]
    for i in range(count):
        lines.append("#X obj 10 %d %s;" % (160 + i, obj))
        connects.append("#X connect 4 0 %d %d;" % (5 + i, inlet))
    with open(path, "w") as f:
        f.write("\n".join(lines + connects) + "\n")


def child_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def main():
    pd, plugins = sys.argv[1], os.path.abspath(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 25
    tmp = tempfile.mkdtemp(prefix="tirovane-bench-")
    try:
        patches = {
            "empty": (0, SECONDS),
            "phasor": (OBJECTS, SECONDS),
            "tirovane": (OBJECTS, SECONDS),
            "fexpr_empty": (0, FEXPR_SECONDS),
            "fexpr": (FEXPR_OBJECTS, FEXPR_SECONDS),
        }
        patch(os.path.join(tmp, "empty.pd"), "", 0, SECONDS)
        patch(os.path.join(tmp, "phasor.pd"), "phasor~ 441", OBJECTS, SECONDS)
        patch(os.path.join(tmp, "tirovane.pd"), "tirovane~", OBJECTS, SECONDS, inlet=1)
        patch(os.path.join(tmp, "fexpr_empty.pd"), "", 0, FEXPR_SECONDS)
        patch(os.path.join(tmp, "fexpr.pd"), FEXPR, FEXPR_OBJECTS, FEXPR_SECONDS)
        # One core for every run where taskset exists.
        pin = ["taskset", "-c", str(os.cpu_count() - 1)] if shutil.which("taskset") else []
        times = {name: [] for name in patches}
        for _ in range(rounds):
            for name in patches:
                cmd = pin + ["timeout", "300", pd, "-nrt", "-noprefs", "-nogui", "-noaudio",
                             "-batch", "-path", plugins, os.path.join(tmp, name + ".pd")]
                start = child_cpu()
                run = subprocess.run(cmd, capture_output=True, text=True)
                spent = child_cpu() - start
                if run.returncode != 0 or "couldn't create" in run.stderr:
                    sys.exit("pd failed on %s: %s" % (name, run.stderr[-500:]))
                times[name].append(spent)
        med = {name: statistics.median(v) for name, v in times.items()}
        phasor = med["phasor"] - med["empty"]
        tiro = med["tirovane"] - med["empty"]
        per_round = statistics.median(
            (t - e) / (p - e) for t, p, e in zip(times["tirovane"], times["phasor"], times["empty"]))
        # Per object and logical second.
        fexpr = (med["fexpr"] - med["fexpr_empty"]) / (FEXPR_OBJECTS * FEXPR_SECONDS)
        phasor_each = phasor / (OBJECTS * SECONDS)
        tiro_each = tiro / (OBJECTS * SECONDS)
        print(json.dumps({
            "rounds": rounds,
            "objects": OBJECTS,
            "seconds": SECONDS,
            "median_s": med,
            "phasor_s": phasor,
            "tirovane_s": tiro,
            "tirovane_per_phasor": per_round,
            "fexpr_per_object_second_s": fexpr,
            "phasor_per_object_second_s": phasor_each,
            "tirovane_per_object_second_s": tiro_each,
            "fexpr_per_phasor": fexpr / phasor_each,
            "tirovane_per_fexpr": tiro_each / fexpr,
        }))
    finally:
        shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
