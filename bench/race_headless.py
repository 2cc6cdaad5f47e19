#!/usr/bin/env python3
"""Whole headless races through the real game: from the main menu into a career race, the
autopilot driving the player's truck against the opponents until the player's result is taken.

Speed (the default). Reports, for each field size, the wall time of the race (from the log's
clock, loading left out) and of the whole process, the simulated seconds (the countdown and the
race time), truck-seconds per wall second (simulated seconds times the trucks racing, over the
race's wall time), the cost per truck in milliseconds of wall time per truck per simulated
second, and the peak resident memory the game logs at exit; medians over repetitions. The
career's scene races five trucks; --trucks runs fields of other sizes from a bench copy of the
scene (bench/race_field.py), so that the cost per truck can be followed as the field grows.

    bench/race_headless.py BUILD/app/truckrace [--race 7] [--repeat 5] [--trucks 5,10,20]
                           [--fixed-dt 0.0166667] [--content DIR]

Race 7 is three laps of the first circuit. --fixed-dt sets the frame step (default 1/60, as a
display paces frames; 0.02 is one physics step a frame). --content names the content folder the
game reads (default: this checkout's), for measuring another commit's build.

Finishing times (--finish-times). Runs career races (--races, default 16-20: the strongest
opponents, one race on each circuit) at one physics step a frame and finds, for each truck, the
frame after the green light in which it crossed the line after its last lap; prints those, how
far each truck had come three quarters into the race, and the player's race time as the game
stores it ("not stored" when the player's truck never stopped after its last lap: in big fields
it can be held up behind the trucks that stopped before it, and the race is then never handed
over). With --against OTHER_EXE (and --against-content DIR) it runs the same races on that build
too and compares: every finish within one fixed step, the player's race time within one step (or
stored by neither) and every truck's distance within a metre (a step's travel at top speed), or
the run exits 1; "identical" ends the summary when no finish, race time or distance differs at
all (distances are read to the last bit of the float the game keeps). --trucks takes a list of
field sizes here too: each runs every race.

    bench/race_headless.py BUILD/app/truckrace --finish-times [--races 16-20] [--trucks 5,10,20]
                           [--against OTHER/app/truckrace --against-content OTHER/content]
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

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "balance"))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "content"))
from catalogue import MEASURED_SECONDS, RACE_SCENE  # noqa: E402
from measure_races import race_start_lines  # noqa: E402
from race_field import field_content, scene_trucks  # noqa: E402

COUNTDOWN = 3.0  # seconds from the scene's start to the green light
STEP = 0.02  # the physics step, and the frame of a finishing-time run
CONTENT = os.path.normpath(os.path.join(HERE, "..", "content"))


def game(exe, content, race, trucks, d):
    """The environment and the content folder of a run of `race` with `trucks` (None: as the
    scene stands) in the scratch folder `d`."""
    env = dict(os.environ)
    if trucks is not None:
        content = field_content(content, RACE_SCENE[race], trucks, os.path.join(d, "content"))
    env["TRUCKRACE_CONTENT"] = content
    return env, content


def trucks_of(content, race):
    with open(os.path.join(content, "scenes", "race_scene_%d.json" % RACE_SCENE[race])) as f:
        return scene_trucks(json.load(f))


def run(exe, content, race, trucks, fixed_dt):
    with tempfile.TemporaryDirectory() as d:
        env, content = game(exe, content, race, trucks, d)
        field = trucks_of(content, race)
        script = os.path.join(d, "race.script")
        dump = os.path.join(d, "prefs.json")
        with open(script, "w") as f:
            f.write("\n".join(race_start_lines(race)) + "\n"
                    "autopilot on\n"
                    "wait-until 1200 expect-static Game_man.finished true\n"
                    "wait-until 1 expect-static Game_man.racestart false\n"
                    "dump-prefs " + dump + "\n")
        start = time.monotonic()
        out = subprocess.run([exe, "--headless", "--seed", "1", "--prefs", os.path.join(d, "p.db"),
                              "--scene", "menu", "--script", script, "--fixed-dt", str(fixed_dt)],
                             capture_output=True, text=True, env=env)
        wall = time.monotonic() - start
        race_time = stored_race_time(dump)
        if race_time is None:
            sys.exit("race %d with %d trucks: the game stored no race time (the player's truck "
                     "was not handed over within the script's wait)" % (race, field))
        log = out.stdout + out.stderr
        peak = re.search(r"memory: peak resident (\d+) MB", log)
        # The race alone, from the race manager's start-up to the last truck stopped at the
        # finish line, by the log's clock (loading the menu and the race scene left out).
        begin = re.search(r"\[\s*([0-9.]+)\] INFO: selectedtruckid = ", log)
        ends = re.findall(r"\[\s*([0-9.]+)\] INFO: Stop car", log)
        race_wall = float(ends[-1]) - float(begin.group(1)) if begin and ends else wall
        return {"wall": wall, "race_wall": race_wall, "sim": race_time + COUNTDOWN,
                "peak": int(peak.group(1)) if peak else 0, "trucks": field}


def speed(a):
    fields = [int(t) for t in a.trucks.split(",")] if a.trucks else [None]
    summary = []
    for trucks in fields:
        runs = [run(a.exe, a.content, a.race, trucks, a.fixed_dt) for _ in range(a.repeat)]
        for r in runs:
            print("  %d trucks: process %.2f s, race %.2f s for %.1f simulated s: %.0f truck-s "
                  "per wall s, %.3f ms per truck per simulated s, peak %d MB" %
                  (r["trucks"], r["wall"], r["race_wall"], r["sim"],
                   r["sim"] * r["trucks"] / r["race_wall"],
                   1000 * r["race_wall"] / (r["sim"] * r["trucks"]), r["peak"]))
        med = lambda f: statistics.median(f(r) for r in runs)  # noqa: E731
        n = runs[0]["trucks"]
        per_truck = med(lambda r: 1000 * r["race_wall"] / (r["sim"] * r["trucks"]))
        summary.append((n, per_truck))
        print("race %d, %d trucks, frames of %.4f s, median of %d: race %.2f s of wall time, "
              "%.0f simulated s per wall s (%.0f with the loading), %.0f truck-s per wall s, "
              "%.3f ms per truck per simulated s, peak resident %d MB" %
              (a.race, n, a.fixed_dt, a.repeat, med(lambda r: r["race_wall"]),
               med(lambda r: r["sim"] / r["race_wall"]), med(lambda r: r["sim"] / r["wall"]),
               med(lambda r: r["sim"] * r["trucks"] / r["race_wall"]), per_truck,
               med(lambda r: r["peak"])), flush=True)
    if len(summary) > 1:
        print("cost per truck, ms per truck per simulated s: " +
              " -> ".join("%.3f (%d trucks)" % (c, n) for n, c in summary))


# ---- Finishing times ---------------------------------------------------------------------

def truck_refs(trucks):
    """Script targets of the race's trucks, the player's first; references reach a truck even
    once the hand-over to the menus has hidden it."""
    return ["game_man::Game_man.pcar"] + ["game_man::Game_man.aicars[%d]" % i
                                          for i in range(trucks - 1)]


def finish_script(race, trucks, frames, sampled, snapshot, dump):
    """A race of `frames` frames after the green light that checks, in every frame of `sampled`
    (frame numbers from 1), one thing per truck that fails from the frame its truck has
    finished, and in frame `snapshot` reads how far each truck has come (deliberately failing
    checks carry the values). Returns the text, the (frame, truck) of each per-frame check by
    its line number, and the line of the first reading."""
    refs = truck_refs(trucks)
    lines = ["set-pref int selectedtruckid 1"] + race_start_lines(race) + ["autopilot on"]
    where = {}
    at = 0
    progress_from = None
    for frame in sorted(set(f for f in sampled if f <= frames) | {snapshot}):
        lines.append("wait %d" % (frame - at))
        at = frame
        if frame in sampled:
            for i, ref in enumerate(refs):
                lines.append("expect-value %s::WaypointProgressTracker.raceover == false" % ref)
                where[len(lines)] = (frame, i)
        if frame == snapshot:
            progress_from = len(lines) + 1
            lines += ["expect-value %s::WaypointProgressTracker.progressDistance == -1" % r
                      for r in refs]
    if frames > at:
        lines.append("wait %d" % (frames - at))
    lines.append("dump-prefs " + dump)
    return "\n".join(lines) + "\n", where, progress_from


def stored_race_time(dump):
    """The player's race time in the prefs dumped at `dump`; None when the game stored none
    (the dump is missing, or the player's truck never stopped after its last lap, as when it
    is held up behind trucks that stopped before it, and so was never handed over)."""
    if not os.path.exists(dump):
        return None
    with open(dump) as f:
        return json.load(f).get("race_time", {}).get("value")


def run_finish(exe, content, race, trucks, frames, sampled, snapshot):
    with tempfile.TemporaryDirectory() as d:
        env, content = game(exe, content, race, trucks, d)
        field = trucks_of(content, race)
        dump = os.path.join(d, "prefs.json")
        text, where, progress_from = finish_script(race, field, frames, set(sampled), snapshot,
                                                   dump)
        script = os.path.join(d, "race.script")
        with open(script, "w") as f:
            f.write(text)
        out = subprocess.run([exe, "--headless", "--seed", "1", "--prefs", os.path.join(d, "p.db"),
                              "--scene", "menu", "--script", script, "--fixed-dt", str(STEP)],
                             capture_output=True, text=True, env=env).stdout
        finish = [None] * field
        progress = [None] * field
        for line, actual in re.findall(r"^line (\d+): .*\n.*\n\s*actual:\s+(\S+)", out, re.M):
            line = int(line)
            if line in where and actual == "true":
                frame, truck = where[line]
                if finish[truck] is None or frame < finish[truck]:
                    finish[truck] = frame
            elif 0 <= line - progress_from < field:
                progress[line - progress_from] = float(actual)
        return finish, progress, stored_race_time(dump)


def finish_times(exe, content, race, trucks, limit):
    """Each truck's finishing frame after the green light (None: not finished when the race was
    handed over), how far each truck had come at `snapshot`, and the player's stored race time. A first run
    samples every second; a second one, the same race frame by frame where the first saw a
    finish (both runs are the same run: a check changes nothing in the game)."""
    frames = int(limit / STEP)
    every = int(round(1 / STEP))
    # Well into the race, before anyone has finished.
    snapshot = int(0.75 * min(MEASURED_SECONDS[race]) / STEP)
    coarse, _, _ = run_finish(exe, content, race, trucks, frames, range(every, frames + 1, every),
                              snapshot)
    fine = set()
    for f in coarse:
        if f is not None:
            fine.update(range(max(1, f - every + 1), f + 1))
    return run_finish(exe, content, race, trucks, frames, fine, snapshot)


def parse_span(text):
    lo, _, hi = text.partition("-")
    return range(int(lo), int(hi or lo) + 1)


PROGRESS_SLACK = 1.0  # m: about one step's travel at the career's top speed


def finishing(a):
    builds = [(a.exe, a.content)] + ([(a.against, a.against_content)] if a.against else [])
    worst, worst_progress = 0.0, 0.0
    for trucks, race in ((t, r) for t in a.trucks_for_finish for r in parse_span(a.races)):
        # Room for the slowest truck of the catalogue, and the hand-over after the finish.
        limit = a.limit or 1.3 * max(MEASURED_SECONDS[race]) + 10
        results = [finish_times(exe, content, race, trucks, limit) for exe, content in builds]
        field = "" if trucks is None else ", %d trucks" % trucks
        for (exe, _), (finish, progress, race_time) in zip(builds, results):
            print("race %d (circuit %d%s), %s: player's race time %s; finishing frames %s; "
                  "distance at %.0f s (m) %s" %
                  (race, RACE_SCENE[race], field, exe,
                   "not stored" if race_time is None else "%s s" % race_time,
                   ", ".join("-" if f is None else str(f) for f in finish),
                   0.75 * min(MEASURED_SECONDS[race]),
                   ", ".join("%.2f" % p if p is not None else "?" for p in progress)), flush=True)
        if len(results) == 2:
            (fa, pa, ta), (fb, pb, tb) = results
            steps = [abs(x - y) if x is not None and y is not None else (0 if x == y else 1e9)
                     for x, y in zip(fa, fb)]
            steps.append(abs(ta - tb) / STEP if ta is not None and tb is not None else
                         (0 if ta == tb else 1e9))
            metres = [abs(x - y) if x is not None and y is not None else 1e9
                      for x, y in zip(pa, pb)]
            worst = max(worst, max(steps))
            worst_progress = max(worst_progress, max(metres))
            print("  differences: finishes in steps %s, player's race time %.2f steps, "
                  "progress %s m" % (", ".join("%g" % s for s in steps[:-1]), steps[-1],
                                     ", ".join("%.3f" % m for m in metres)), flush=True)
    if a.against:
        ok = worst <= 1 and worst_progress <= PROGRESS_SLACK
        print("finishing times %s: largest difference %.2f fixed steps, progress %.3f m%s" %
              ("match" if ok else "DIFFER", worst, worst_progress,
               " (identical)" if worst == 0 and worst_progress == 0 else ""))
        sys.exit(0 if ok else 1)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("exe")
    p.add_argument("--race", type=int, default=7)
    p.add_argument("--repeat", type=int, default=5)
    p.add_argument("--trucks", default="", help="field sizes to run, e.g. 5,10,20")
    p.add_argument("--fixed-dt", type=float, default=1.0 / 60.0)
    p.add_argument("--content", default=CONTENT)
    p.add_argument("--finish-times", action="store_true")
    p.add_argument("--races", default="16-20")
    p.add_argument("--limit", type=float, default=0, help="simulated s a race may take")
    p.add_argument("--against")
    p.add_argument("--against-content", default=CONTENT)
    a = p.parse_args()
    if a.finish_times:
        a.trucks_for_finish = [int(t) for t in a.trucks.split(",")] if a.trucks else [None]
        finishing(a)
    else:
        speed(a)


if __name__ == "__main__":
    main()
