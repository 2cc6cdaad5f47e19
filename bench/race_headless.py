#!/usr/bin/env python3
"""A whole race of five trucks, headless, through the real game: from the main menu into a
career race, the autopilot driving the player's truck against the four opponents until the
player's result is taken. Reports the wall time of the race (from the log's clock, loading
left out) and of the whole process, the simulated seconds (the countdown and the race time),
their ratios and the peak resident memory the game logs at exit; medians over repetitions.

    bench/race_headless.py BUILD/app/truckrace [--race 7] [--repeat 5] [--fixed-dt 0.02]
Race 7 is three laps of the first circuit. --fixed-dt sets the frame step (default 1/60, as a
display paces frames; 0.02 is one physics step a frame).
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools", "balance"))
from measure_races import race_start_lines  # noqa: E402

COUNTDOWN = 3.0  # seconds from the scene's start to the green light


def run(exe, race, fixed_dt):
    with tempfile.TemporaryDirectory() as d:
        script = os.path.join(d, "race.script")
        dump = os.path.join(d, "prefs.json")
        with open(script, "w") as f:
            f.write("\n".join(race_start_lines(race)) + "\n"
                    "autopilot on\n"
                    "wait-until 1200 expect-static Game_man.finished true\n"
                    "wait-until 1 expect-static Game_man.racestart false\n"
                    "dump-prefs " + dump + "\n")
        start = time.monotonic()
        out = subprocess.run([exe, "--headless", "--seed", "1", "--prefs", os.path.join(d, "p.db"), "--scene",
                              "menu", "--script", script, "--fixed-dt", str(fixed_dt)],
                             capture_output=True, text=True)
        wall = time.monotonic() - start
        race_time = json.load(open(dump))["race_time"]["value"]
        log = out.stdout + out.stderr
        peak = re.search(r"memory: peak resident (\d+) MB", log)
        # The race alone, from the race manager's start-up to the last truck stopped at the
        # finish line, by the log's clock (loading the menu and the race scene left out).
        begin = re.search(r"\[\s*([0-9.]+)\] INFO: selectedtruckid = ", log)
        ends = re.findall(r"\[\s*([0-9.]+)\] INFO: Stop car", log)
        race_wall = float(ends[-1]) - float(begin.group(1)) if begin and ends else wall
        return wall, race_wall, race_time + COUNTDOWN, int(peak.group(1)) if peak else 0


def main():
    p = argparse.ArgumentParser()
    p.add_argument("exe")
    p.add_argument("--race", type=int, default=7)
    p.add_argument("--repeat", type=int, default=5)
    p.add_argument("--fixed-dt", type=float, default=1.0 / 60.0)
    a = p.parse_args()
    runs = [run(a.exe, a.race, a.fixed_dt) for _ in range(a.repeat)]
    for wall, race_wall, sim, peak in runs:
        print("  process %.2f s, race %.2f s for %.1f simulated s: %.0f sim s per wall s "
              "(%.0f with the loading), peak %d MB" %
              (wall, race_wall, sim, sim / race_wall, sim / wall, peak))
    med = lambda f: statistics.median(f(r) for r in runs)  # noqa: E731
    print("race %d, frames of %.4f s, median of %d: race %.2f s of wall time, %.0f simulated s "
          "per wall s (%.0f with the loading), peak resident %d MB" %
          (a.race, a.fixed_dt, a.repeat, med(lambda r: r[1]), med(lambda r: r[2] / r[1]),
           med(lambda r: r[2] / r[0]), med(lambda r: r[3])))


if __name__ == "__main__":
    main()
