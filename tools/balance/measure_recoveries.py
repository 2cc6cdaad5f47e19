#!/usr/bin/env python3
"""Counts how often trucks are put back on the road.

Plays career races with the autopilot in the player's truck (as tools/balance/measure_races.py
does) and, for clumsy drivers, races where the player holds only the accelerator for a minute
and steers hard into one side for 1.5 s at a few moments. Prints, per kind of run, the
recoveries of the player's truck and of the opponents, with their reasons, then each one by
circuit, truck, reason and distance, read from the log lines the game writes for each one.

    tools/balance/measure_recoveries.py BUILD/app/truckrace [--autopilot-races 100] [-j 8]
"""
import argparse
import collections
import concurrent.futures
import os
import re
import sys

from measure_races import race_start_lines, run_script

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "content"))
from catalogue import RACE_SCENE  # noqa: E402

RECOVERED = re.compile(r"Recovered (\S+) \((\w+)\) at (\d+) m")


def play(exe, lines, seed):
    return RECOVERED.findall(run_script(exe, "\n".join(lines) + "\n", seed))


def autopilot_race(race):
    return race_start_lines(race) + ["autopilot on",
                                     "wait-until 1200 expect-static Game_man.racestart false"]


def clumsy_race(race, side, at):
    lines = race_start_lines(race) + ["key-down Up"]
    if side:
        lines += ["wait-seconds %g" % at, "key-down " + side, "wait-seconds 1.5",
                  "key-up " + side, "wait-seconds %g" % (60 - at - 1.5)]
    else:
        lines += ["wait-seconds 60"]
    return lines


def report(title, results, races):
    player = collections.Counter()
    others = collections.Counter()
    each = collections.Counter()
    for found, race in zip(results, races):
        for name, reason, at in found:
            (player if name.startswith("player") else others)[reason] += 1
            each[(RACE_SCENE[race], name, reason, int(at) // 50 * 50)] += 1
    runs = len(results)
    print("%s: %d runs, player %d recoveries %s, opponents %d %s" % (
        title, runs, sum(player.values()), dict(player), sum(others.values()), dict(others)))
    for (scene, name, reason, at), n in sorted(each.items()):
        print("  circuit %d  %-15s %-11s at %d-%d m: %d" % (scene, name, reason, at, at + 50, n))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("exe")
    ap.add_argument("--autopilot-races", type=int, default=100)
    ap.add_argument("-j", type=int, default=8)
    a = ap.parse_args()
    with concurrent.futures.ThreadPoolExecutor(a.j) as pool:
        auto_races = [1 + i % 20 for i in range(a.autopilot_races)]
        auto = [pool.submit(play, a.exe, autopilot_race(race), 1 + i // 20)
                for i, race in enumerate(auto_races)]
        clumsy_runs = [(race, side, at) for race in range(1, 6)
                       for side, at in ((None, 0), ("Left", 8), ("Right", 8), ("Left", 20),
                                        ("Right", 30), ("Left", 45), ("Right", 50))]
        clumsy = [pool.submit(play, a.exe, clumsy_race(*run), 1) for run in clumsy_runs]
        report("autopilot races", [f.result() for f in auto], auto_races)
        report("accelerator-only minutes", [f.result() for f in clumsy],
               [race for race, _, _ in clumsy_runs])


if __name__ == "__main__":
    main()
