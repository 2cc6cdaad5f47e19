#!/usr/bin/env python3
"""A long headless endless run with the autopilot and power-ups in play: frames per wall
second (goal: over 20,000) and resident memory over 60 simulated minutes (goal: flat within
2 MB once warmed up).

Plays the real endless scene headless at 60 frames per simulated second. The autopilot flies
the craft (steering for power-ups it can reach safely); after each crash the script starts the
next run from the restart screen, and --frames ends the process at the time asked. Resident
memory is sampled from /proc every 50 ms of wall time; the figure is the change from the end
of the warm-up (the first 10 % of the wall time, at least 1 s) to the end.

    bench/endless_powerups_headless.py BUILD/app/truckrace [--minutes 60] [--repeats 3]
"""
import argparse
import os
import re
import statistics
import subprocess
import tempfile
import time

FPS = 60
RUN_LIMIT = 1800  # game seconds a single run may last before the script gives up waiting


def script(runs):
    lines = ["wait-until 10 expect-active MenuSystem/ScreenFade false",
             "autopilot on",
             "click MenuSystem/MainMenu/PlayButton"]
    for _ in range(runs):
        lines += ["wait-until 10 expect-static GameManager.CurrentState == Playing",
                  "wait-until %d expect-static GameManager.CurrentState == Dead" % RUN_LIMIT,
                  "wait-until 10 expect-active MenuSystem/RestartMenu true",
                  "wait-seconds 0.6",
                  "click MenuSystem/RestartMenu/AgainButton"]
    return "\n".join(lines) + "\n"


def rss_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def once(exe, minutes, seed):
    frames = int(minutes * 60 * FPS)
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "run.script")
        with open(path, "w") as f:
            f.write(script(2000))
        start = time.monotonic()
        proc = subprocess.Popen([exe, "--headless", "--seed", str(seed), "--scene", "endless",
                                 "--prefs", os.path.join(d, "p.db"), "--script", path,
                                 "--frames", str(frames)],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        samples = []
        while proc.poll() is None:
            kb = rss_kb(proc.pid)
            if kb:
                samples.append((time.monotonic() - start, kb))
            time.sleep(0.05)
        wall = time.monotonic() - start
        out = proc.stdout.read()
    run = re.search(r"of (\d+) run", out)
    ran = int(run.group(1)) if run else frames
    crashes = len(re.findall(r"Dead", out))
    # The warm-up: the first 10 % of the wall time, at least 1 s (the load, the first clips).
    warm = [kb for t, kb in samples if t >= max(0.1 * wall, 1.0)]
    growth = (warm[-1] - warm[0]) / 1024 if len(warm) > 1 else float("nan")
    peak = max(kb for _t, kb in samples) / 1024 if samples else float("nan")
    return ran / wall, growth, peak, ran, wall


def main():
    p = argparse.ArgumentParser()
    p.add_argument("exe")
    p.add_argument("--minutes", type=float, default=60)
    p.add_argument("--repeats", type=int, default=3)
    a = p.parse_args()
    results = []
    for i in range(a.repeats):
        r = once(a.exe, a.minutes, i + 1)
        results.append(r)
        print("seed %d: %d frames in %.1f s: %.0f frames per wall second; resident memory %+.2f MB "
              "after the warm-up (peak %.1f MB)" % (i + 1, r[3], r[4], r[0], r[1], r[2]),
              flush=True)
    print("median: %.0f frames per wall second (goal > 20000); memory %+.2f MB over %.0f "
          "simulated minutes (goal within 2 MB)" % (
              statistics.median(r[0] for r in results), statistics.median(r[1] for r in results),
              a.minutes))


if __name__ == "__main__":
    main()
