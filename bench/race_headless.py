#!/usr/bin/env python3
"""A whole race of five trucks, headless, through the real game: from the main menu into a
career race, the autopilot driving the player's truck against the four opponents until the
player's result is taken. Reports the wall time, the simulated seconds (the countdown and the
race time), their ratio and the peak resident memory the game logs at exit; medians over
repetitions.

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
import tempfile
import time

COUNTDOWN = 3.0  # seconds from the scene's start to the green light


def run(exe, race, fixed_dt):
    with tempfile.TemporaryDirectory() as d:
        script = os.path.join(d, "race.script")
        dump = os.path.join(d, "prefs.json")
        with open(script, "w") as f:
            f.write("ads fill 0\nset-pref int total_driverxp 100000\n"
                    "click menucanvas/mainmenu_panel/race_button\n")
            f.write("click menucanvas/circuit_panel/next_race\n" * (race - 1))
            f.write("click menucanvas/circuit_panel/startrace\n"
                    "wait-until 10 expect-static Game_man.racestart true\n"
                    "autopilot on\n"
                    "wait-until 1200 expect-static Game_man.finished true\n"
                    "wait-until 1 expect-static Game_man.racestart false\n"
                    "dump-prefs " + dump + "\n")
        start = time.monotonic()
        out = subprocess.run([exe, "--headless", "--prefs", os.path.join(d, "p.db"), "--scene",
                              "menu", "--script", script, "--fixed-dt", str(fixed_dt)],
                             capture_output=True, text=True)
        wall = time.monotonic() - start
        race_time = json.load(open(dump))["race_time"]["value"]
        peak = re.search(r"memory: peak resident (\d+) MB", out.stdout + out.stderr)
        return wall, race_time + COUNTDOWN, int(peak.group(1)) if peak else 0


def main():
    p = argparse.ArgumentParser()
    p.add_argument("exe")
    p.add_argument("--race", type=int, default=7)
    p.add_argument("--repeat", type=int, default=5)
    p.add_argument("--fixed-dt", type=float, default=1.0 / 60.0)
    a = p.parse_args()
    runs = [run(a.exe, a.race, a.fixed_dt) for _ in range(a.repeat)]
    for wall, sim, peak in runs:
        print("  wall %.2f s, simulated %.1f s, %.0f sim s per wall s, peak %d MB" %
              (wall, sim, sim / wall, peak))
    wall = statistics.median(r[0] for r in runs)
    ratio = statistics.median(r[1] / r[0] for r in runs)
    peak = statistics.median(r[2] for r in runs)
    print("race %d, frames of %.4f s, median of %d: wall %.2f s, %.0f simulated s per wall s, "
          "peak resident %d MB" % (a.race, a.fixed_dt, a.repeat, wall, ratio, peak))


if __name__ == "__main__":
    main()
