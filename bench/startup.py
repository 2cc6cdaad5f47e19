#!/usr/bin/env python3
"""Time from the process start to the first drawn main menu, windowed under a private Xvfb.

    bench/startup.py GAME [GAME ...] [--runs 11] [--cache warm|cold|both] [--size 1280x720]

Each run starts GAME with `--frames 1` (the first frame is the whole main menu) and times,
from the spawn, the arrival of its "render: first frame shown" line on stderr; the game's own
log times (seconds since its process started, see engine/core/log.h) give every
"startup: WHAT" mark. Several GAMEs run interleaved, round after round, so the machine's load
falls on all alike; medians are printed with the ratio of each GAME to the first.

Clip cache (the synthesised sounds kept between runs):
  warm  a private cache filled once before the timed runs (an ordinary start);
  cold  an empty private cache for every run (the first start on a machine or after a recipe
        changed: every clip is synthesised). The page cache stays warm either way: dropping it
        would need root and would slow every other process on the machine.
The store is a private file made by one untimed run per GAME. Figures of one GAME:
  "first frame (spawn to line)"  the whole start-up as a player waits for it;
  "process start (spawn to log zero)"  exec and dynamic linking, before the log's clock runs;
  "since spawn: WHAT"  lines every build logs (the store opened, the GL context and shaders
  ready, the systems wired, the first frame shown), from the spawn: these compare any builds;
  "startup: WHAT" and "render: ..."  the log time of that line; the clips but the menu's
  music are summed up as the first and the last one ready.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

LINE = re.compile(r"^\[\s*([0-9.]+)\] [A-Z]+: (.*)$")
FIRST_FRAME = "render: first frame shown"
MENU_CLIP = "startup: clip MenuMusic"  # the clip the menu plays from its first frame
# Lines every build logs (with or without the start-up marks), timed from the spawn so that
# builds whose log clocks start at different moments compare.
SINCE_SPAWN = [("since spawn: store opened", re.compile(r"^prefs: opened")),
               ("since spawn: GL context and shaders ready", re.compile(r"^render: \d.* on ")),
               ("since spawn: systems wired", re.compile(r"^input: ")),
               ("since spawn: first frame shown", re.compile("^" + FIRST_FRAME + "$"))]
CLIP_NAMES = 16  # recipes in content/audio; a warm cache holds one file per recipe


def start_xvfb(size):
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size + "x24",
                             "-nolisten", "tcp"], pass_fds=(write_fd,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        display = f.readline().strip()
    if not display:
        sys.exit("startup: Xvfb did not start")
    return xvfb, ":" + display


def run_once(game, env, prefs, frames=1):
    """Returns ({figure: seconds}, log text) for one start of `game`."""
    args = [game, "--frames", str(frames), "--seed", "1", "--prefs", prefs]
    t0 = time.monotonic()
    proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            text=True)
    figures, lines, logged = {}, [], []
    for line in proc.stderr:
        arrived = time.monotonic() - t0
        lines.append(line)
        m = LINE.match(line.rstrip("\n"))
        if not m:
            continue
        at, message = float(m.group(1)), m.group(2)
        logged.append((at, message))
        if message.startswith("startup: clip ") and not message.startswith(MENU_CLIP):
            # The other clips in two figures: when the first and the last was ready.
            figures.setdefault("startup: clips, first ready", at)
            figures["startup: clips, last ready"] = at
        elif message.startswith("startup: ") or message == FIRST_FRAME:
            figures.setdefault(message, at)
        if message == FIRST_FRAME and "first frame (spawn to line)" not in figures:
            figures["first frame (spawn to line)"] = arrived
            figures["process start (spawn to log zero)"] = arrived - at
    proc.wait()
    if "first frame (spawn to line)" not in figures:
        sys.exit("startup: %s showed no first frame:\n%s" % (game, "".join(lines[-20:])))
    offset = figures["process start (spawn to log zero)"]
    for name, pattern in SINCE_SPAWN:
        at = next((at for at, message in logged if pattern.search(message)), None)
        if at is not None:
            figures[name] = at + offset
    return figures


def fill_cache(game, env, prefs, cache):
    # A run long enough for the background threads to make every clip (an exit skips the
    # ones not started).
    for _ in range(5):
        run_once(game, dict(env, TRUCKRACE_CLIP_CACHE=cache), prefs, frames=60)
        if len([f for f in os.listdir(cache) if f.endswith(".clip")]) >= CLIP_NAMES:
            return
    sys.exit("startup: the clip cache did not fill")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("games", nargs="+")
    ap.add_argument("--runs", type=int, default=11)
    ap.add_argument("--cache", choices=("warm", "cold", "both"), default="both")
    ap.add_argument("--size", default="1280x720")
    a = ap.parse_args()
    games = [os.path.abspath(g) for g in a.games]
    for g in games:
        if not os.access(g, os.X_OK):
            sys.exit("startup: %s is not an executable" % g)
    modes = ("warm", "cold") if a.cache == "both" else (a.cache,)
    tmp = tempfile.mkdtemp(prefix="truckrace-startup-")
    xvfb, display = start_xvfb(a.size)
    try:
        env = dict(os.environ, DISPLAY=display)
        env.pop("WAYLAND_DISPLAY", None)
        prefs = [os.path.join(tmp, "prefs-%d.db" % i) for i in range(len(games))]
        warm = [os.path.join(tmp, "clips-%d" % i) for i in range(len(games))]
        for i, g in enumerate(games):
            os.makedirs(warm[i])
            fill_cache(g, env, prefs[i], warm[i])
        for mode in modes:
            samples = [{} for _ in games]
            for r in range(a.runs):
                order = range(len(games)) if r % 2 == 0 else reversed(range(len(games)))
                for i in order:
                    cache = warm[i]
                    if mode == "cold":
                        cache = os.path.join(tmp, "cold")
                        shutil.rmtree(cache, ignore_errors=True)
                        os.makedirs(cache)
                    figures = run_once(games[i], dict(env, TRUCKRACE_CLIP_CACHE=cache), prefs[i])
                    for k, v in figures.items():
                        samples[i].setdefault(k, []).append(v)
            report(mode, a.runs, games, samples)
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(tmp, ignore_errors=True)


def report(mode, runs, games, samples):
    print("%s clip cache, %d runs each, medians in seconds%s" %
          (mode, runs, "; ratio = last / first" if len(games) > 1 else ""))
    for i, g in enumerate(games):
        print("  [%d] %s" % (i, g))
    medians = [{k: statistics.median(v) for k, v in s.items()} for s in samples]
    keys = sorted(set().union(*medians), key=lambda k: min(m.get(k, 9e9) for m in medians))
    head = ["[%d]" % i for i in range(len(games))] + (["ratio"] if len(games) > 1 else [])
    print("  %-44s" % "figure" + "".join("%9s" % h for h in head))
    for k in ["first frame (spawn to line)", "process start (spawn to log zero)"] + [
            name for name, _ in SINCE_SPAWN] + [
            k for k in keys if k.startswith("startup: ") or k == FIRST_FRAME]:
        if k not in keys and k not in medians[0]:
            continue
        vals = [m.get(k) for m in medians]
        row = "".join("%9.4f" % v if v is not None else "%9s" % "-" for v in vals)
        if len(games) > 1 and vals[0] and vals[-1] is not None:
            row += "%9.3f" % (vals[-1] / vals[0])
        print("  %-44s%s" % (k[:44], row))
    print()


if __name__ == "__main__":
    main()
