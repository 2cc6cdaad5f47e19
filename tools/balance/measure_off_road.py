#!/usr/bin/env python3
"""Plays clumsy drivers on every circuit and measures how long trucks stay off the road.

Each run takes a fresh profile in a chosen truck to the start of a career race (races 1-5
are the five circuits),
plays one clumsy pattern of held keys at one moment of the race (swerves into one side and
back into the other, a single key held, reversing into a wall, a pause in the countdown or in
the middle of a swerve), then hands the player's truck to the autopilot to finish the race.
Per run it reads the recoveries from the game's log ("Recovered NAME (REASON) at N m") and
each truck's `TruckRecovery.longestOffRoad` (the longest spell from leaving the road to being
back on it, over the spells that went past the barrier line) through deliberately failing
checks, whose reports carry the values. It prints the runs, the recoveries by reason (player
and opponents), the longest time off the road, the runs that did not finish, and the worst
runs with the lines that replay them.

    tools/balance/measure_off_road.py BUILD/app/truckrace [--seeds 1-4] [--races 1-5]
        [--truck 1] [-j 8] [--worst 10]
"""
import argparse
import collections
import concurrent.futures
import os
import re
import sys

sys.path.insert(0, os.path.dirname(__file__))
from measure_races import race_start_lines, run_script  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "content"))
from catalogue import RACE_SCENE  # noqa: E402

RECOVERED = re.compile(r"Recovered (\S+) \((\w+)\) at (\d+) m")
CHECK = re.compile(r"line \d+: expect-value (\S+)::TruckRecovery\.longestOffRoad == -1\n"
                   r"\s+expected: -1\n\s+actual:\s+(\S+)")
FINISHED = re.compile(r"line \d+: expect-static Game_man\.finished == -1\n"
                      r"\s+expected: -1\n\s+actual:\s+(\S+)")
AIS = ["ai_truck_%d" % i for i in range(1, 5)]


def swerve(first, second, first_s, second_s):
    return [("key-down", "Up"), ("at", 0), ("key-down", first), ("wait", first_s),
            ("key-up", first), ("key-down", second), ("wait", second_s), ("key-up", second)]


# Patterns: steps after the green light; ("at", 0) waits until the pattern's moment.
PATTERNS = {
    "swerve right-left": swerve("Right", "Left", 1.5, 2),
    "swerve left-right": swerve("Left", "Right", 1.5, 2),
    "hard right": swerve("Right", "Left", 1.5, 0),
    "hard left": swerve("Left", "Right", 1.5, 0),
    "long right": swerve("Right", "Left", 4, 0),
    "accelerator only": [("key-down", "Up"), ("at", 0)],
    "accelerator and left": [("key-down", "Up"), ("at", 0), ("key-down", "Left"), ("wait", 20),
                             ("key-up", "Left")],
    "reverse into the wall": [("key-down", "Up"), ("at", 0), ("key-down", "Right"), ("wait", 1.5),
                              ("key-up", "Right"), ("key-up", "Up"), ("key-down", "Down"),
                              ("key-down", "Left"), ("wait", 4), ("key-up", "Left"),
                              ("key-up", "Down"), ("key-down", "Up")],
    "pause mid-swerve": [("key-down", "Up"), ("at", 0), ("key-down", "Left"), ("wait", 0.7),
                         ("pause", 1), ("wait", 0.8), ("key-up", "Left"), ("key-down", "Right"),
                         ("wait", 2), ("key-up", "Right")],
}
MOMENTS = [2, 7, 15, 30]
PAUSE_IN_COUNTDOWN = [None, 2.55, 2.8, 2.97]  # seconds after the race scene is shown
CLUMSY_SECONDS = 45  # the pattern's share of the race, then the autopilot finishes it


def pause_lines(seconds):
    return ["click canvasui/pause_button", "wait-seconds %g" % seconds,
            "click menucanvas/pausemenu_panel/card/resume"]


def script(race, truck, pattern, moment, countdown_pause):
    lines = ["set-pref int selectedtruckid %d" % truck] + race_start_lines(race)
    if countdown_pause is not None:
        # The start lines wait for the green light; this one pauses before it.
        lines = lines[:-1] + ["wait-until 10 expect-scene race_scene_%d" % RACE_SCENE[race],
                              "wait-seconds %g" % countdown_pause] + pause_lines(1) + [
                                  "wait-until 10 expect-static Game_man.racestart true"]
    elapsed = 0.0
    for step, arg in PATTERNS[pattern]:
        if step == "at":
            lines.append("wait-seconds %g" % moment)
            elapsed += moment
        elif step == "wait":
            lines.append("wait-seconds %g" % arg)
            elapsed += arg
        elif step == "pause":
            lines += pause_lines(arg)
        else:
            lines.append("%s %s" % (step, arg))
    lines.append("wait-seconds %g" % max(1.0, CLUMSY_SECONDS - elapsed))
    lines += ["key-up Up", "key-up Down", "key-up Left", "key-up Right", "autopilot on",
              "wait-until 900 expect-static Game_man.finished true",
              "expect-static Game_man.finished == -1"]
    lines += ["expect-value %s::TruckRecovery.longestOffRoad == -1" % t
              for t in ["player_truck_%d" % truck] + AIS]
    return lines


def play(exe, run, truck):
    race, pattern, moment, countdown_pause, seed = run
    lines = script(race, truck, pattern, moment, countdown_pause)
    text = run_script(exe, "\n".join(lines) + "\n", seed)
    finished = FINISHED.search(text)
    return {
        "recoveries": RECOVERED.findall(text),
        "off_road": {name: float(v) for name, v in CHECK.findall(text)},
        "finished": bool(finished) and finished.group(1) == "true",
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("exe")
    ap.add_argument("--seeds", default="1-4", help="A-B: the seeds of every combination")
    ap.add_argument("--races", default="1-5",
                    help="A-B: career races (1-5 are the five circuits at the first tier's "
                         "pace, 16-20 the same at the last tier's)")
    ap.add_argument("--truck", type=int, default=1, help="the player's truck, 1-6")
    ap.add_argument("-j", type=int, default=8)
    ap.add_argument("--worst", type=int, default=10, help="runs listed with the longest spells")
    a = ap.parse_args()
    first, last = (int(x) for x in a.seeds.split("-"))
    race_first, race_last = (int(x) for x in a.races.split("-"))
    races = range(race_first, race_last + 1)
    runs = [(r, p, m, cp, s) for r in races for p in PATTERNS for m in MOMENTS
            for cp in PAUSE_IN_COUNTDOWN for s in range(first, last + 1)]
    with concurrent.futures.ThreadPoolExecutor(a.j) as pool:
        results = list(pool.map(lambda r: play(a.exe, r, a.truck), runs))

    player = collections.Counter()
    others = collections.Counter()
    per_circuit = collections.defaultdict(collections.Counter)
    worst = []
    unfinished = []
    for run, res in zip(runs, results):
        for name, reason, _ in res["recoveries"]:
            (player if name.startswith("player") else others)[reason] += 1
            per_circuit[RACE_SCENE[run[0]]][reason] += 1
        longest = max(res["off_road"].values(), default=0.0)
        truck = max(res["off_road"], key=res["off_road"].get) if res["off_road"] else "-"
        worst.append((longest, truck, run))
        if not res["finished"]:
            unfinished.append(run)
    worst.sort(key=lambda w: w[0], reverse=True)
    print("runs: %d (%d races x %d patterns x %d moments x %d countdown pauses x %d seeds), "
          "truck %d" % (len(runs), len(races), len(PATTERNS), len(MOMENTS),
                        len(PAUSE_IN_COUNTDOWN), last - first + 1, a.truck))
    print("recoveries: player %d %s, opponents %d %s" % (
        sum(player.values()), dict(player), sum(others.values()), dict(others)))
    for c in sorted(per_circuit):
        print("  circuit %d: %s" % (c, dict(per_circuit[c])))
    over = sum(1 for w in worst if w[0] > 5)
    print("longest off the road: %.2f s (%s); runs with a spell over 5 s: %d" % (
        worst[0][0], worst[0][1], over))
    print("runs not finished by the autopilot: %d" % len(unfinished))
    for run in unfinished[:a.worst]:
        print("  not finished: race %d, %s at %g s, countdown pause %s, seed %d" % run)
    for longest, truck, run in worst[:a.worst]:
        print("  %.2f s %-15s race %d, %s at %g s, countdown pause %s, seed %d" % (
            (longest, truck) + run))


if __name__ == "__main__":
    main()
