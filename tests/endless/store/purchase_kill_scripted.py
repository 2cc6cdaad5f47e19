#!/usr/bin/env python3
"""Kills the real game at random moments of scripted purchases and checks what it left.

The game runs the endless scene headless with a script that buys the x2 multiplier in the
store over and over (three to a full inventory, then ClearInventory), one press every few
frames. It is killed (SIGKILL) at a random moment; the store it leaves is read back by a
second run (dump-prefs). Every purchase takes 1000 credits and adds one copy, so a store on
disk is whole when the copies held match the purchases its balance paid for; a debit without
its copy or a copy without its debit shows as a mismatch.

    purchase_kill_scripted.py TRUCKRACE [--rounds 12]
"""
import argparse
import json
import os
import random
import signal
import subprocess
import sys
import tempfile
import time

START = 2_000_000_000
COST = 1000  # credits_x2_once
FULL = 3     # its maxInventoryCount


def buyer_script():
    lines = ["set-pref int TotalCredits %d" % START,
             "wait-until 10 expect-active MenuSystem/ScreenFade false",
             "click MenuSystem/MainMenu/StoreButton",
             "wait-until 5 expect-active MenuSystem/StoreMenu true"]
    for _ in range(1000):
        for _ in range(FULL):
            lines += ["click MenuSystem/StoreMenu/Items/credits_x2_once", "wait 250"]
        lines += ["call GameManager GameManager ClearInventory", "wait 250"]
    return "\n".join(lines) + "\n"


def whole(credits, count):
    paid, rest = divmod(START - credits, COST)
    if rest or paid < 0:
        return False
    return count == paid % FULL or (count == FULL and paid % FULL == 0 and paid > 0)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("exe")
    p.add_argument("--rounds", type=int, default=12)
    a = p.parse_args()
    rng = random.Random(20261225)
    failures = 0
    with tempfile.TemporaryDirectory() as d:
        buyer = os.path.join(d, "buy.script")
        with open(buyer, "w") as f:
            f.write(buyer_script())
        reader = os.path.join(d, "read.script")
        dump = os.path.join(d, "prefs.json")
        with open(reader, "w") as f:
            f.write("dump-prefs %s\n" % dump)
        for round_ in range(a.rounds):
            prefs = os.path.join(d, "p%d.db" % round_)
            proc = subprocess.Popen([a.exe, "--headless", "--seed", "1", "--scene", "endless",
                                     "--prefs", prefs, "--script", buyer],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0.3, 1.5))
            if proc.poll() is not None:
                print("round %d: the buyer ended before the kill (exit %d)" % (round_, proc.returncode))
                failures += 1
                continue
            proc.send_signal(signal.SIGKILL)
            proc.wait()
            subprocess.run([a.exe, "--headless", "--seed", "1", "--scene", "endless", "--prefs",
                            prefs, "--script", reader], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=False)
            with open(dump) as f:
                stored = json.load(f)
            credits = stored.get("TotalCredits", {}).get("value", START)
            count = stored.get("credits_x2_once", {}).get("value", 0)
            ok = whole(credits, count)
            print("round %d: %d credits, %d held: %s" % (round_, credits, count,
                                                         "whole" if ok else "SPLIT"))
            failures += not ok
    print("%d of %d rounds left a split purchase or failed" % (failures, a.rounds))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
