#!/usr/bin/env python3
"""Builds two commits and runs their figures side by side, interleaved, with ratios.

    bench/compare.py BASE HEAD [--rounds 5] [--benches core,physics,ui,render,race]
                     [--headless-race] [--startup] [--filter REGEX] [-j 8]

Each commit is checked out into a worktree of its own under $TMPDIR and built there (Release,
no tests); a build is kept between calls, keyed by the commit. Every round runs each figure
once for BASE and once for HEAD, alternating which goes first, so that the machine's load
falls on both alike. Printed: the median of each figure for both commits and HEAD / BASE.

Figures: the Google Benchmark executables named by --benches (real time per iteration of
every benchmark, --filter narrows them), and with --headless-race the headless career race
of bench/race_headless.py with 5, 10 and 20 trucks (truck-seconds per wall second, the cost per
truck and the peak resident memory). The race script is this checkout's, run on each commit's
build with that commit's content, so both sides race the same fields.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))


def sh(args, **kw):
    return subprocess.run(args, check=True, text=True, **kw)


def build(commit, jobs):
    sha = sh(["git", "-C", ROOT, "rev-parse", "--short", commit], capture_output=True).stdout.strip()
    tree = os.path.join(tempfile.gettempdir(), "truckrace-compare-" + sha)
    if not os.path.isdir(tree):
        sh(["git", "-C", ROOT, "worktree", "add", "--detach", tree, sha],
           capture_output=True)
    out = os.path.join(tree, "build-compare")
    sh(["cmake", "-S", tree, "-B", out, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
        "-DTRUCK_TESTS=OFF"], capture_output=True)
    sh(["cmake", "--build", out, "-j", str(jobs)], capture_output=True)
    return sha, tree, out


def google_bench(exe, filt):
    args = [exe, "--benchmark_format=json", "--benchmark_min_time=0.2"]
    if filt:
        args.append("--benchmark_filter=" + filt)
    data = json.loads(sh(args, capture_output=True).stdout)
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    return {"%s (ns)" % b["name"]: b["real_time"] * scale[b.get("time_unit", "ns")]
            for b in data["benchmarks"] if b.get("run_type", "iteration") == "iteration"}


def headless_race(tree, out):
    text = sh([sys.executable, os.path.join(ROOT, "bench", "race_headless.py"),
               os.path.join(out, "app", "truckrace"), "--repeat", "1", "--trucks", "5,10,20",
               "--content", os.path.join(tree, "content")],
              capture_output=True).stdout
    figures = {}
    for m in re.finditer(r"race \d+, (\d+) trucks, .* (\d+) truck-s per wall s, ([0-9.]+) ms per "
                         r"truck per simulated s, peak resident (\d+) MB", text):
        n = int(m.group(1))
        figures["headless race, %2d trucks (truck-s / wall s)" % n] = float(m.group(2))
        figures["headless race, %2d trucks (ms / truck / sim s)" % n] = float(m.group(3))
        figures["headless race, %2d trucks, peak (MB)" % n] = float(m.group(4))
    return figures


def run_all(tree, out, benches, filt, race):
    figures = {}
    for name in benches:
        exe = os.path.join(out, "bench", name + "_bench")
        if os.path.exists(exe):
            figures.update(google_bench(exe, filt))
    if race:
        figures.update(headless_race(tree, out))
    return figures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("base")
    ap.add_argument("head")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--benches", default="core,physics,ui,render,race")
    ap.add_argument("--filter", default="")
    ap.add_argument("--headless-race", action="store_true")
    ap.add_argument("--startup", action="store_true")
    ap.add_argument("-j", type=int, default=8)
    a = ap.parse_args()
    builds = [build(c, a.j) for c in (a.base, a.head)]
    benches = [b for b in a.benches.split(",") if b]
    samples = [{}, {}]
    for r in range(a.rounds):
        order = (0, 1) if r % 2 == 0 else (1, 0)
        for i in order:
            _, tree, out = builds[i]
            for k, v in run_all(tree, out, benches, a.filter, a.headless_race).items():
                samples[i].setdefault(k, []).append(v)
    print("medians of %d interleaved rounds, %s (base) against %s (head)" %
          (a.rounds, builds[0][0], builds[1][0]))
    print("%-60s %14s %14s %8s" % ("figure", "base", "head", "head/base"))
    for k in sorted(set(samples[0]) | set(samples[1])):
        b = statistics.median(samples[0][k]) if k in samples[0] else float("nan")
        h = statistics.median(samples[1][k]) if k in samples[1] else float("nan")
        ratio = h / b if b else float("nan")
        digits = 3 if max(abs(b), abs(h)) < 10 else 1  # small figures (ms per truck) keep theirs
        print("%-60s %14.*f %14.*f %8.3f" % (k[:60], digits, b, digits, h, ratio))
    if a.startup:
        sh([sys.executable, os.path.join(ROOT, "bench", "startup.py"), "--runs", str(a.rounds)] +
           [os.path.join(out, "app", "truckrace") for _, _, out in builds])


if __name__ == "__main__":
    main()
