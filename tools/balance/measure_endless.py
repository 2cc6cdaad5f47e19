#!/usr/bin/env python3
"""Measures the endless-run mode's economy with the craft's autopilot.

For each seed, plays RUNS runs of the real game headless from a fresh profile (the craft flown
by the autopilot through the player's input, which steers for power-ups it can reach safely)
and records each run's distance, credits and power-ups picked up. Prints the distribution of
the three over all runs, and for each store item the runs a player like the autopilot needs
before the credits saved cover its price (buying nothing on the way). docs/endless.md keeps
the table the prices were chosen from.

    tools/balance/measure_endless.py BUILD/app/truckrace [--seeds 1-8] [--runs 10] [-j 8]
"""
import argparse
import concurrent.futures
import os
import re
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "content"))
import endless_store  # noqa: E402

RUN_LIMIT = 900  # seconds of game time before a run counts as endless and is cut short
# A decent player, for the prices: runs of DECENT_KM km (about 40 s at the opening speed) that
# pick up half as many power-ups per km as the autopilot, which detours for every safe one.
DECENT_KM = 3.0
DECENT_SHARE = 0.5


def script(runs):
    """Lines that play `runs` runs: start, fly with the autopilot to the crash, read the run's
    figures (deliberately failing checks: their reports carry the values), go again."""
    lines = ["wait-until 10 expect-active MenuSystem/MainMenu true",
             "wait-seconds 1.2",
             "autopilot on"]
    for i in range(runs):
        start = "MenuSystem/MainMenu/PlayButton" if i == 0 else "MenuSystem/RestartMenu/AgainButton"
        if i > 0:
            lines.append("wait-until 10 expect-active MenuSystem/RestartMenu true")
            lines.append("wait-seconds 1.0")
        lines += ["click " + start,
                  "wait-until 10 expect-static GameManager.CurrentState == Playing",
                  "wait-until %d expect-static GameManager.CurrentState == Dead" % RUN_LIMIT,
                  "expect-value LevelManager::LevelManager.TotalDistance == -1",
                  "expect-static GameManager.CreditsThisRace == -1",
                  "expect-static PowerupManager.PowerupsCollected == -1"]
    return "\n".join(lines) + "\n"


def play(exe, seed, runs):
    """[(distance, credits, power-ups picked up in that run)] of one fresh profile."""
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "runs.script")
        with open(path, "w") as f:
            f.write(script(runs))
        out = subprocess.run([exe, "--headless", "--prefs", os.path.join(d, "p.db"),
                              "--scene", "endless", "--script", path, "--seed", str(seed)],
                             capture_output=True, text=True).stdout
    actual = [a for a in re.findall(r"actual:\s+(\S+)", out)]
    figures = []
    picked_before = 0
    for i in range(0, len(actual) - 2, 3):
        try:
            distance, credits, picked = float(actual[i]), int(actual[i + 1]), int(actual[i + 2])
        except ValueError:
            break
        figures.append((distance, credits, picked - picked_before))
        picked_before = picked
    return figures


def spread(values):
    values = sorted(values)
    if not values:
        return "-"
    q = lambda p: values[min(len(values) - 1, int(p * len(values)))]  # noqa: E731
    return "%8.0f %8.0f %8.0f %8.0f %8.0f" % (values[0], q(0.1), statistics.median(values),
                                             q(0.9), values[-1])


def runs_to_afford(per_seed, cost):
    """Median over seeds of the runs after which the saved credits first reach `cost`."""
    counts = []
    for figures in per_seed:
        total, n = 0, None
        for i, (_d, credits, _p) in enumerate(figures, start=1):
            total += credits
            if total >= cost:
                n = i
                break
        if n is None and figures:
            # Beyond the runs played: extrapolate at this profile's mean.
            mean = sum(c for _d, c, _p in figures) / len(figures)
            n = len(figures) + (cost - total) / mean if mean > 0 else float("inf")
        if n is not None:
            counts.append(n)
    return statistics.median(counts) if counts else float("inf")


def span(text):
    a, _, b = text.partition("-")
    return range(int(a), int(b or a) + 1)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("exe")
    p.add_argument("--seeds", default="1-8")
    p.add_argument("--runs", type=int, default=10)
    p.add_argument("-j", type=int, default=min(8, os.cpu_count() or 2))
    a = p.parse_args()
    seeds = list(span(a.seeds))
    with concurrent.futures.ThreadPoolExecutor(a.j) as pool:
        per_seed = list(pool.map(lambda s: play(a.exe, s, a.runs), seeds))
    for seed, figures in zip(seeds, per_seed):
        print("seed %d: %s" % (seed, ", ".join("%.0f m %d cr %d pu" % f for f in figures)))
    runs = [f for figures in per_seed for f in figures]
    print("\n%d runs over %d seeds" % (len(runs), len(seeds)))
    print("%-22s %8s %8s %8s %8s %8s" % ("", "min", "p10", "median", "p90", "max"))
    print("%-22s %s" % ("distance (m)", spread([d for d, _c, _p in runs])))
    print("%-22s %s" % ("credits per run", spread([c for _d, c, _p in runs])))
    print("%-22s %s" % ("power-ups per run", spread([p for _d, _c, p in runs])))
    km = sum(d for d, _c, _p in runs) / 1000
    per_km = sum(c for _d, c, _p in runs) / km if km else 0
    print("%-22s %8.0f credits, %.1f power-ups" % ("per km", per_km,
                                                   sum(p for _d, _c, p in runs) / km if km else 0))
    decent = per_km * DECENT_KM * DECENT_SHARE
    print("decent player (%.0f km a run, half the pick-ups): %.0f credits a run" %
          (DECENT_KM, decent))
    print("\n%-18s %8s %16s %16s" % ("item", "price", "autopilot runs", "decent runs"))
    total = 0
    for item_id, _title, prefab in endless_store.items():
        cost = prefab["components"][0]["settings"]["cost"]
        total += cost
        print("%-18s %8d %16.1f %16.1f" % (item_id, cost, runs_to_afford(per_seed, cost),
                                           cost / decent if decent else float("inf")))
    print("%-18s %8d %16s %16.1f" % ("everything", total, "", total / decent if decent else 0))


if __name__ == "__main__":
    main()
