#!/usr/bin/env python3
"""An hour of endless runs flown by the autopilot, headless, through the real game: the
endless scene from its main menu, PLAY, the craft's autopilot on, and after every crash AGAIN
from the restart screen, so the speed increasers raise the speed run after run. The script
marks every simulated minute in the log ("script: minute N"), whose clock is the wall clock.
Reports medians over repetitions of:

- frames per wall second over the hour (goal: over 20,000 at 1/60 s frames);
- the cost of a frame in the 60th simulated minute against the 1st (goal: under 1.05 x);
- the peak resident memory of a process run 1 minute and of one run 60 minutes (goal: within
  2 MB of each other), and the resident memory of the hour's process at minutes 1, 10 and 60
  (sampled from /proc while it runs).

    bench/endless_run.py BUILD/app/truckrace [--repeat 5] [--minutes 60] [--fixed-dt 1/60]
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

from resident_samples import run_sampling

SLICE = 10  # seconds between presses of AGAIN (a press with no restart screen up does nothing)


def script_text(minutes):
    lines = ["wait-seconds 1.5",
             "click MenuSystem/MainMenu/PlayButton",
             "wait-until 2 expect-static GameManager.CurrentState Playing",
             "autopilot on",
             'log "minute 0"']
    for m in range(1, minutes + 1):
        for _ in range(60 // SLICE):
            lines += ["wait-seconds %d" % SLICE, "click MenuSystem/RestartMenu/AgainButton"]
        lines.append('log "minute %d"' % m)
    return "\n".join(lines) + "\n"


def run(exe, minutes, fixed_dt, work):
    """(wall seconds by minute mark, peak resident KB) of one process."""
    script = os.path.join(work, "runs%d.script" % minutes)
    with open(script, "w") as f:
        f.write(script_text(minutes))
    prefs = os.path.join(work, "p.db")
    for stale in (prefs, prefs + "-wal", prefs + "-shm"):
        if os.path.exists(stale):
            os.remove(stale)
    log_path = os.path.join(work, "run.log")
    with open(log_path, "w") as log:
        samples, _, usage = run_sampling(
            [exe, "--headless", "--seed", "1", "--prefs", prefs, "--scene", "endless", "--script",
             script, "--fixed-dt", repr(fixed_dt)], 0.02, stdout=log, stderr=subprocess.STDOUT)
    with open(log_path) as f:
        text = f.read()
    marks = {int(m): float(t) for t, m in
             re.findall(r"\[\s*([0-9.]+)\] INFO: script: minute (\d+)", text)}
    resident = {}
    for m, t in marks.items():  # the log's clock starts with the process, near enough
        near = [kb for at, kb in samples if at <= t + 0.02]
        resident[m] = near[-1] if near else 0
    return marks, usage.ru_maxrss, resident


def main():
    p = argparse.ArgumentParser()
    p.add_argument("exe")
    p.add_argument("--repeat", type=int, default=5)
    p.add_argument("--minutes", type=int, default=60)
    p.add_argument("--fixed-dt", type=float, default=1.0 / 60.0)
    a = p.parse_args()
    frames_per_minute = 60 / a.fixed_dt
    fps, first, last, ratio, mem_1, mem_n, rss = [], [], [], [], [], [], []
    with tempfile.TemporaryDirectory() as work:
        for _ in range(a.repeat):
            marks, peak_n, resident = run(a.exe, a.minutes, a.fixed_dt, work)
            _, peak_1, _ = run(a.exe, 1, a.fixed_dt, work)
            rss.append((resident.get(1, 0), resident.get(10, 0), resident.get(a.minutes, 0)))
            if 0 not in marks or a.minutes not in marks:
                sys.exit("endless_run: the script did not reach its minute marks")
            early = (marks[1] - marks[0]) / frames_per_minute
            late = (marks[a.minutes] - marks[a.minutes - 1]) / frames_per_minute
            fps.append(a.minutes * frames_per_minute / (marks[a.minutes] - marks[0]))
            first.append(early)
            last.append(late)
            ratio.append(late / early)
            mem_1.append(peak_1)
            mem_n.append(peak_n)
            print("  %.0f frames/s, minute 1 %.1f us, minute %d %.1f us, peak %.1f / %.1f MB" % (
                fps[-1], early * 1e6, a.minutes, late * 1e6, peak_1 / 1024, peak_n / 1024),
                file=sys.stderr)
    med = statistics.median
    print("endless run, %d repetitions of %d simulated minutes at %.4f s frames, medians:" % (
        a.repeat, a.minutes, a.fixed_dt))
    print("  frames per wall second: %.0f (goal > 20000)" % med(fps))
    print("  a frame in minute 1: %.1f us; in minute %d: %.1f us; ratio %.3f (goal < 1.05)" % (
        med(first) * 1e6, a.minutes, med(last) * 1e6, med(ratio)))
    print("  peak resident after 1 minute: %.1f MB, after %d: %.1f MB, growth %.2f MB (goal < 2)"
          % (med(mem_1) / 1024, a.minutes, med(mem_n) / 1024, (med(mem_n) - med(mem_1)) / 1024))
    r1, r10, rn = (med([r[i] for r in rss]) / 1024 for i in range(3))
    print("  resident in the hour's run at minute 1: %.1f MB, 10: %.1f MB, %d: %.1f MB" % (
        r1, r10, a.minutes, rn))


if __name__ == "__main__":
    main()
