#!/usr/bin/env python3
"""Endless runs flown by the autopilot, headless, through the real game: the endless scene
from its main menu, PLAY, the craft's autopilot on, and after every crash PLAY again from the
restart screen, so the speed increasers raise the speed run after run. Reports medians over
repetitions of:

- frames per wall second over a whole hour of simulated play (goal: over 20,000 at 1/60 s);
- the cost of a frame in the 61st simulated minute against the 2nd (goal: under 1.05 x), each
  the wall time of a process run one minute longer less that of the process run to the
  minute's start;
- the peak resident memory after 60 minutes against after 1 minute (goal: within 2 MB).

    bench/endless_run.py BUILD/app/truckrace [--repeat 3] [--minutes 60] [--fixed-dt 1/60]
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

RESTARTS = 2000  # more runs than an hour can hold


def script_text():
    lines = ["wait-until 10 expect-static GameManager.CurrentState InMenus",
             "call GameManager GameManager OnStartGamePressed",
             "wait-until 5 expect-static GameManager.CurrentState Playing",
             "autopilot on"]
    for _ in range(RESTARTS):
        lines += ["wait-until 7200 expect-static GameManager.CurrentState Dead",
                  "wait-seconds 1.5",
                  "call GameManager GameManager OnStartGamePressed",
                  "wait-until 5 expect-static GameManager.CurrentState Playing"]
    return "\n".join(lines) + "\n"


def run(exe, frames, fixed_dt, work):
    """(wall seconds, peak resident KB, the log) of one process of `frames` frames."""
    prefs = os.path.join(work, "p.db")
    for stale in (prefs, prefs + "-wal", prefs + "-shm"):
        if os.path.exists(stale):
            os.remove(stale)
    cmd = [exe, "--headless", "--seed", "1", "--prefs", prefs, "--scene", "endless",
           "--script", os.path.join(work, "runs.script"), "--fixed-dt", repr(fixed_dt),
           "--frames", str(frames)]
    log_path = os.path.join(work, "run.log")
    with open(log_path, "w") as log:
        start = time.monotonic()
        proc = subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT)
        _, _, usage = os.wait4(proc.pid, 0)  # this child's own rusage
        wall = time.monotonic() - start
        proc.returncode = 0
    with open(log_path) as f:
        text = f.read()
    return wall, usage.ru_maxrss, text


def main():
    p = argparse.ArgumentParser()
    p.add_argument("exe")
    p.add_argument("--repeat", type=int, default=3)
    p.add_argument("--minutes", type=int, default=60)
    p.add_argument("--fixed-dt", type=float, default=1.0 / 60.0)
    a = p.parse_args()
    per_minute = round(60 / a.fixed_dt)
    marks = [1, 2, a.minutes, a.minutes + 1]
    results = {m: [] for m in marks}
    memory = {m: [] for m in marks}
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "runs.script"), "w") as f:
            f.write(script_text())
        for _ in range(a.repeat):
            for m in marks:
                wall, peak_kb, log = run(a.exe, m * per_minute, a.fixed_dt, work)
                results[m].append(wall)
                memory[m].append(peak_kb)
                print("  %2d min: %.2f s, %.1f MB" % (m, wall, peak_kb / 1024), file=sys.stderr)
    mem = {m: statistics.median(v) for m, v in memory.items()}
    med = {m: statistics.median(v) for m, v in results.items()}
    early = (med[2] - med[1]) / per_minute
    late = (med[a.minutes + 1] - med[a.minutes]) / per_minute
    total_frames = (a.minutes + 1) * per_minute
    print("endless run, %d repetitions, medians:" % a.repeat)
    print("  frames per wall second over %d simulated minutes: %.0f (goal > 20000)" % (
        a.minutes + 1, total_frames / med[a.minutes + 1]))
    print("  a frame in minute 2: %.1f us; in minute %d: %.1f us; ratio %.3f (goal < 1.05)" % (
        early * 1e6, a.minutes + 1, late * 1e6, late / early if early > 0 else float("nan")))
    print("  peak resident after 1 min: %.1f MB, after %d min: %.1f MB, growth %.2f MB "
          "(goal < 2)" % (mem[1] / 1024, a.minutes, mem[a.minutes] / 1024,
                          (mem[a.minutes] - mem[1]) / 1024))


if __name__ == "__main__":
    main()
