#!/usr/bin/env python3
"""The shader variants Mesa's llvmpipe compiles for the game, windowed: menu or race.

    bench/jit_variants.py [--build build] [--at menu|race] [--race-seconds 20] [--size WxH]
                          [--cores N]

Runs the game under an Xvfb server of its own with bench/libjit_module_log.so preloaded,
which logs each LLVM module llvmpipe creates: one per fragment shader variant ("fs12_variant3":
program 12's fourth), per rasteriser set-up variant and per vertex shader variant. `menu`
runs 180 frames of the main menu; `race` the first career race, the autopilot driving for
--race-seconds after the green light, as bench/memory.py runs them. Prints each module with
its time from the first and the resident memory before it, then the counts by kind. A
variant first met while the automatic view scale drops only shows on a loaded machine:
--cores pins the game to that many cores (and llvmpipe to as many threads).
"""
import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools", "balance"))


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--build", default="build")
    p.add_argument("--at", choices=["menu", "race"], default="race")
    p.add_argument("--race-seconds", type=float, default=20)
    p.add_argument("--size", default="1280x720")
    p.add_argument("--cores", type=int, default=0)
    a = p.parse_args()
    from measure_races import race_start_lines  # noqa: E402
    from memory import start_xvfb  # noqa: E402
    shim = os.path.abspath(os.path.join(a.build, "bench", "libjit_module_log.so"))
    if not os.path.exists(shim):
        sys.exit("jit_variants: no " + shim + " (a build with TRUCK_BENCH on)")
    os.environ.setdefault("TRUCKRACE_CLIP_CACHE", os.path.join(tempfile.gettempdir(),
                                                                "truckrace-clips"))
    xvfb, display = start_xvfb(a.size)
    try:
        with tempfile.TemporaryDirectory() as work:
            log = os.path.join(work, "modules.log")
            env = dict(os.environ, DISPLAY=display, JIT_MODULE_LOG=log, LD_PRELOAD=shim)
            env.pop("WAYLAND_DISPLAY", None)
            game = [os.path.join(a.build, "app", "truckrace"), "--seed", "1", "--size", a.size,
                    "--prefs", os.path.join(work, "p.db"), "--scene", "menu"]
            if a.at == "menu":
                game += ["--frames", "180"]
            else:
                script = os.path.join(work, "race.script")
                with open(script, "w") as f:
                    f.write("\n".join(race_start_lines(1) + [
                        "autopilot on", "wait-seconds %g" % a.race_seconds, "quit"]) + "\n")
                game += ["--script", script]
            if a.cores > 0:
                env["LP_NUM_THREADS"] = str(a.cores)
                game = ["taskset", "-c", "0-%d" % (a.cores - 1)] + game
            subprocess.run(game, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           check=True)
            lines = [l.split() for l in open(log)] if os.path.exists(log) else []
    finally:
        xvfb.terminate()
        xvfb.wait()
    start = float(lines[0][0]) if lines else 0
    kinds = collections.Counter()
    for at, kib, name in lines:
        print("%8.2f s %7.1f MB  %s" % (float(at) - start, int(kib) / 1024, name))
        kinds[re.sub(r"\d+", "", name)] += 1
    print("fragment %d, set-up %d, vertex %d (of %d modules)" % (
        kinds["fs_variant"], kinds["setup_variant_"], kinds["draw_llvm_vs_variant"], len(lines)))


if __name__ == "__main__":
    main()
