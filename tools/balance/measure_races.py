#!/usr/bin/env python3
"""Measures every career race with the autopilot in each truck of the catalogue.

Runs the real game headless from a fresh profile for each race and truck (races unlocked by
driver XP, the truck picked by its saved key), lets the autopilot drive the player's truck
through the player's inputs, and prints the place and race time of each run, then the
`MEASURED_SECONDS` table that tools/content/catalogue.py sets the medal times from.

    tools/balance/measure_races.py BUILD/app/truckrace [--races 1-20] [--trucks 1-6] [-j 8]
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "content"))
from catalogue import RACE_COUNT, TRUCKS  # noqa: E402


def race_start_lines(race):
    """Script lines that take a fresh profile from the main menu to the green light of career
    race `race` (every race opened by driver XP, no adverts)."""
    return (["ads fill 0", "set-pref int total_driverxp 100000",
             "click menucanvas/mainmenu_panel/race_button"] +
            ["click menucanvas/circuit_panel/next_race"] * (race - 1) +
            ["click menucanvas/circuit_panel/startrace",
             "wait-until 10 expect-static Game_man.racestart true"])


def script(race, truck):
    lines = ["set-pref int selectedtruckid %d" % truck] + race_start_lines(race)
    lines += ["autopilot on",
              "wait-until 1200 expect-static Game_man.racestart false",
              # Deliberately failing checks: their report carries the values.
              "expect-static Game_man.currentposition == -1",
              "expect-pref race_time == -1"]
    return "\n".join(lines) + "\n"


def run_script(exe, text, seed=1):
    """Runs the game headless on script `text` from a fresh profile; returns what it printed."""
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "run.script")
        with open(path, "w") as f:
            f.write(text)
        run = subprocess.run([exe, "--headless", "--seed", str(seed), "--prefs",
                              os.path.join(d, "p.db"), "--scene", "menu", "--script", path],
                             capture_output=True, text=True)
    return run.stdout + run.stderr


def measure(exe, race, truck):
    actual = re.findall(r"actual:\s+(\S+)", run_script(exe, script(race, truck)))
    try:
        return int(actual[-2]), float(actual[-1])
    except (IndexError, ValueError):
        return None, None


def span(text, top):
    a, _, b = text.partition("-")
    return range(int(a), int(b or a) + 1) if text else range(1, top + 1)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("exe")
    p.add_argument("--races", default="")
    p.add_argument("--trucks", default="")
    p.add_argument("-j", type=int, default=os.cpu_count() or 2)
    a = p.parse_args()
    runs = [(r, t) for r in span(a.races, RACE_COUNT) for t in span(a.trucks, len(TRUCKS))]
    results = {}
    with concurrent.futures.ThreadPoolExecutor(a.j) as pool:
        for (r, t), res in zip(runs, pool.map(lambda rt: measure(a.exe, *rt), runs)):
            results[(r, t)] = res
            print("race %2d truck %d: place %s, %s s" % (r, t, res[0], res[1]), flush=True)
    print("MEASURED_SECONDS = {")
    for r in sorted({r for r, _ in runs}):
        times = ", ".join("%.1f" % (results[(r, t)][1] or 0) for t in sorted({t for _, t in runs}))
        print("    %d: (%s)," % (r, times))
    print("}")


if __name__ == "__main__":
    main()
