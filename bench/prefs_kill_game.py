#!/usr/bin/env python3
"""The kill test through the real game: truckrace plays a scripted career (garage purchases,
then race 1 with the autopilot) on one store and is killed with SIGKILL at a random moment,
again and again. After every kill the store must be sound (full integrity check, nothing set
aside, no store error at the next launch) and its money must add up:

    total_money == 1000 + 11 * total_driverxp - sum of the prices of the trucks bought

(race 1 pays 11 money for each driver XP and there are no video rewards), which breaks when a
purchase or a race result is committed by halves.

    bench/prefs_kill_game.py BUILD/app/truckrace [--kills 200] [--seed 1]
"""
import argparse
import glob
import os
import random
import sqlite3
import subprocess
import sys
import tempfile
import time

SCRIPT = """ads fill 0
click menucanvas/mainmenu_panel/garage_button
""" + "click menucanvas/garage_panel/next_truck\nclick menucanvas/garage_panel/buy\n" * 5 + """\
click menucanvas/garage_panel/back
click menucanvas/mainmenu_panel/race_button
click menucanvas/circuit_panel/startrace
wait-until 10 expect-static Game_man.racestart true
autopilot on
wait-until 1200 expect-static Game_man.finished true
wait-until 3 expect-static Game_man.racestart false
quit
"""


def read_prefs(c):
    """The store's keys and values; none while a kill came before the first launch made its
    table (the file exists from the moment the store opens it)."""
    if not c.execute("SELECT 1 FROM sqlite_master WHERE name = 'prefs'").fetchone():
        return {}
    return dict(c.execute("SELECT key, value FROM prefs").fetchall())


def check(db):
    """The problems found in the store file, as a list of lines."""
    if not os.path.exists(db):
        return []
    problems = []
    c = sqlite3.connect(db)
    if c.execute("PRAGMA integrity_check").fetchone()[0] != "ok":
        problems.append("integrity check failed")
    kv = read_prefs(c)
    c.close()
    if "total_money" not in kv:
        return problems
    spent = sum(int(kv.get("truck_no%dprice" % n, 0)) for n in range(2, 9)
                if kv.get("truck_no%davailable" % n) == "true")
    expected = 1000 + 11 * int(kv.get("total_driverxp", 0)) - spent
    if int(kv["total_money"]) != expected:
        problems.append("total_money %s, expected %d (XP %s, spent %d)" %
                        (kv["total_money"], expected, kv.get("total_driverxp"), spent))
    return problems


def main():
    p = argparse.ArgumentParser()
    p.add_argument("exe")
    p.add_argument("--kills", type=int, default=200)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--latest", type=float, default=0.45, help="latest kill, seconds after the launch")
    a = p.parse_args()
    rng = random.Random(a.seed)
    with tempfile.TemporaryDirectory() as d:
        script = os.path.join(d, "career.script")
        with open(script, "w") as f:
            f.write(SCRIPT)
        db = os.path.join(d, "prefs.db")
        bad = 0
        finished = 0
        for kill in range(1, a.kills + 1):
            run = subprocess.Popen([a.exe, "--headless", "--seed", "1", "--prefs", db, "--scene",
                                    "menu", "--script", script],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            time.sleep(rng.uniform(0.0, a.latest))
            run.kill()
            out, _ = run.communicate()
            if run.returncode != -9:
                finished += 1  # the career run ended before the kill: fine, just not a kill
            problems = check(db)
            problems += [l for l in out.splitlines() if "ERROR: prefs" in l]
            if glob.glob(db + ".corrupt-*"):
                problems.append("a store was set aside")
            if problems:
                bad += 1
                print("kill %d: %s" % (kill, "; ".join(problems)))
        c = sqlite3.connect(db)
        kv = read_prefs(c)
        c.close()
        owned = sum(1 for n in range(2, 9) if kv.get("truck_no%davailable" % n) == "true")
        print("game kill test: %d kills (%d runs ended first), %d with a problem; "
              "the career reached %s XP, %s money, %d trucks bought" %
              (a.kills, finished, bad, kv.get("total_driverxp"), kv.get("total_money"), owned))
        return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
