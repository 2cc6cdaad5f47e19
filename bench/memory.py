#!/usr/bin/env python3
"""Resident memory of the game, windowed and headless, against the floor of a bare window.

    bench/memory.py [BUILD ...] [--repeat 3] [--size 1280x720] [--race-seconds 20]

For each build folder (default: build) it measures, medians of --repeat runs, the builds'
runs interleaved round by round so the machine's load falls on all alike:
  floor          bench/gl_floor (of the first build that has it): a bare SDL window with a GL
                 context; its peak over a few frames
  menu           the main menu, windowed: the highest resident sample of the second before 2.5 s
                 (and the game's share: menu - floor)
  race peak      windowed, from the main menu into the first career race, the autopilot driving
                 for --race-seconds after the green light; the peak (and its share over the floor)
  headless menu  the main menu headless, peak
  headless race  a whole career race (race 7, three laps of the first circuit) from the main
                 menu, headless, as bench/race_headless.py runs it; peak
Windowed runs share one Xvfb server started here (Mesa's llvmpipe). Resident figures are read
from /proc while the game runs and from the kernel's peak at exit, in KiB, printed in MB.
With two builds or more, each figure's ratio to the first build is printed too.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools", "balance"))
from measure_races import race_start_lines  # noqa: E402
from resident_samples import run_sampling  # noqa: E402

FIGURES = ["floor", "menu", "menu share", "race peak", "race share", "headless menu",
           "headless race"]


def start_xvfb(size):
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", size + "x24",
                             "-nolisten", "tcp"], pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    display = b""
    while not display.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        display += chunk
    os.close(r)
    return proc, ":" + display.decode().strip()


def measure(args, env, settle=None):
    """(resident KiB, peak KiB) of one process. The resident figure is the highest sample of
    the second before `settle` seconds (the process keeps running to its end), or of the last
    second without it: a window's frames allocate and free the picture they present, so single
    samples swing by several MB."""
    samples, code, usage = run_sampling(args, 0.01, env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
    if code != 0:
        raise RuntimeError("%s exited with %d" % (args[0], code))
    end = settle if settle is not None else (samples[-1][0] if samples else 0)
    window = [kib for at, kib in samples if end - 1 <= at <= end]
    return (max(window) if window else 0), usage.ru_maxrss


def one_round(build, floor_exe, work, display, size, race_seconds):
    exe = os.path.join(build, "app", "truckrace")
    env = dict(os.environ, DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    headless_env = dict(os.environ)
    headless_env.pop("DISPLAY", None)

    def prefs():
        path = os.path.join(work, "p.db")
        for stale in (path, path + "-wal", path + "-shm"):
            if os.path.exists(stale):
                os.remove(stale)
        return path

    def script(name, lines):
        path = os.path.join(work, name)
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        return path

    game = [exe, "--seed", "1", "--size", size]
    out = {}
    # The floor's peak: it holds the presented picture as the game's frames do.
    out["floor"] = measure([floor_exe, "--size", size, "--frames", "30"], env)[1]
    # 180 frames at the display's 60 Hz: the menu is drawn and idle well before the end.
    out["menu"] = measure(game + ["--prefs", prefs(), "--scene", "menu", "--frames", "180"],
                          env, settle=2.5)[0]
    race = script("race.script", race_start_lines(1) + [
        "autopilot on", "wait-seconds %g" % race_seconds, "quit"])
    out["race peak"] = measure(game + ["--prefs", prefs(), "--scene", "menu", "--script", race],
                               env)[1]
    out["headless menu"] = measure(game + ["--headless", "--prefs", prefs(), "--scene", "menu",
                                           "--frames", "180", "--fixed-dt", "0.0166667"],
                                   headless_env)[1]
    whole = script("whole.script", race_start_lines(7) + [
        "autopilot on", "wait-until 1200 expect-static Game_man.finished true", "quit"])
    out["headless race"] = measure(game + ["--headless", "--prefs", prefs(), "--scene", "menu",
                                           "--script", whole, "--fixed-dt", "0.0166667"],
                                   headless_env)[1]
    out["menu share"] = out["menu"] - out["floor"]
    out["race share"] = out["race peak"] - out["floor"]
    return out


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("builds", nargs="*", default=["build"])
    p.add_argument("--repeat", type=int, default=3)
    p.add_argument("--size", default="1280x720")
    p.add_argument("--race-seconds", type=float, default=20)
    a = p.parse_args()
    os.environ.setdefault("TRUCKRACE_CLIP_CACHE", os.path.join(tempfile.gettempdir(),
                                                                "truckrace-clips"))
    # The floor belongs to the machine and its driver, not to a build: one program for all.
    floors = [os.path.join(b, "bench", "gl_floor") for b in a.builds]
    floor_exe = next((f for f in floors if os.access(f, os.X_OK)), None)
    if not floor_exe:
        sys.exit("memory: no bench/gl_floor in " + ", ".join(a.builds))
    xvfb, display = start_xvfb(a.size)
    runs = {b: [] for b in a.builds}
    try:
        with tempfile.TemporaryDirectory() as work:
            for r in range(a.repeat):
                order = a.builds if r % 2 == 0 else list(reversed(a.builds))
                for b in order:
                    runs[b].append(one_round(b, floor_exe, work, display, a.size, a.race_seconds))
    finally:
        xvfb.terminate()
        xvfb.wait()
    med = {b: {f: statistics.median(run[f] for run in runs[b]) / 1024 for f in FIGURES}
           for b in a.builds}
    width = max(len(b) for b in a.builds) + 2
    print("MB, median of %d%s" % (a.repeat, "".join(" " * (width - len(b)) + b
                                                     for b in a.builds)))
    for f in FIGURES:
        line = "%-14s" % f + "".join("%*.1f" % (width, med[b][f]) for b in a.builds)
        base = med[a.builds[0]][f]
        if len(a.builds) > 1 and base > 0:
            line += "   " + "  ".join("%.2fx" % (med[b][f] / base) for b in a.builds[1:])
        print(line)


if __name__ == "__main__":
    main()
