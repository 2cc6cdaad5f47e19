#!/usr/bin/env python3
"""Where a process's resident memory goes, mapping by mapping, from /proc/PID/smaps.

    bench/smaps.py [--build build] [--at menu|race|floor] [--seconds S] [--top N] [--size WxH]
    bench/smaps.py --pid PID

Runs the game windowed under an Xvfb server of its own (the main menu, or the first career race
with the autopilot driving, as bench/memory.py runs them; `floor` runs bench/gl_floor) and reads
its smaps every few tenths of a second; the snapshot of the highest resident total (the menu's:
of the second before 2.5 s, as bench/memory.py reads it) is broken down by kind (PSS is not used: the figures add up to VmRSS):
  main heap        the brk heap of the main thread's malloc arena
  thread arenas    the 64 MB-aligned heaps glibc gives threads beyond the main one
  JIT code         anonymous executable mappings (llvmpipe's compiled shaders)
  anon             other anonymous memory: large malloc blocks (textures, buffers, frame
                   buffers of the driver), thread stacks
  shared memory    the X server's shared pictures (MIT-SHM), memfd and /dev/shm
  file:NAME        pages of a mapped file (libraries by name, fonts, the executable)
and the largest anonymous mappings are listed one by one. With --pid it reads a running
process once.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools", "balance"))

ARENA_ALIGN = 64 << 20  # glibc's HEAP_MAX_SIZE on 64-bit: a thread arena's heap is aligned to it
HEADER = re.compile(r"^([0-9a-f]+)-([0-9a-f]+) (\S{4}) \S+ \S+ \d+\s*(.*)$")


def read_smaps(pid):
    """Mappings of `pid`: dicts of start, end, perms, path, rss (KiB). Empty once it is gone."""
    maps = []
    try:
        with open("/proc/%d/smaps" % pid) as f:
            for line in f:
                m = HEADER.match(line)
                if m:
                    maps.append({"start": int(m.group(1), 16), "end": int(m.group(2), 16),
                                 "perms": m.group(3), "path": m.group(4).strip(), "rss": 0})
                elif line.startswith("Rss:") and maps:
                    maps[-1]["rss"] = int(line.split()[1])
    except OSError:
        return []
    return maps


def kind(mapping):
    path, perms = mapping["path"], mapping["perms"]
    if path == "[heap]":
        return "main heap"
    if path.startswith("[stack"):
        return "anon"
    if path.startswith("/SYSV") or path.startswith("/dev/shm") or path.startswith("/memfd:"):
        return "shared memory"
    if path.startswith("["):
        return "kernel " + path
    if path:
        name = os.path.basename(path.replace(" (deleted)", ""))
        return "file:" + re.sub(r"\.so[.\d]*$", ".so", name)
    if "x" in perms:
        return "JIT code"
    if mapping["start"] % ARENA_ALIGN == 0:
        return "thread arenas"
    return "anon"


def breakdown(maps):
    kinds = {}
    for m in maps:
        k = kind(m)
        kinds[k] = kinds.get(k, 0) + m["rss"]
    return kinds


def report(maps, top):
    total = sum(m["rss"] for m in maps)
    kinds = breakdown(maps)
    print("resident %.1f MB" % (total / 1024))
    for k, kib in sorted(kinds.items(), key=lambda kv: -kv[1]):
        if kib >= 256:
            print("  %-34s %7.1f MB" % (k, kib / 1024))
    rest = sum(kib for kib in kinds.values() if kib < 256)
    print("  %-34s %7.1f MB" % ("(smaller kinds)", rest / 1024))
    anon = sorted((m for m in maps if kind(m) in ("anon", "thread arenas", "JIT code")),
                  key=lambda m: -m["rss"])[:top]
    print("largest anonymous mappings:")
    for m in anon:
        print("  %012x %7.1f MB of %7.1f MB  %s  %s" % (
            m["start"], m["rss"] / 1024, (m["end"] - m["start"]) / (1 << 20), m["perms"],
            kind(m)))


def run_and_watch(args, env, seconds, settle=None, interval=0.2):
    """Runs `args`, reads its smaps every `interval` s for `seconds` (or to its end) and returns
    the snapshot of the highest resident total, of the second before `settle` s if given (as
    bench/memory.py reads the menu)."""
    proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    best, best_total = [], -1
    start = time.monotonic()
    while proc.poll() is None and time.monotonic() - start < seconds:
        at = time.monotonic() - start
        if settle is None or settle - 1 <= at <= settle:
            maps = read_smaps(proc.pid)
            total = sum(m["rss"] for m in maps)
            if total > best_total:
                best, best_total = maps, total
        time.sleep(interval)
    proc.kill()
    proc.wait()
    return best


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--build", default="build")
    p.add_argument("--at", choices=["menu", "race", "floor"], default="menu")
    p.add_argument("--seconds", type=float, help="how long to watch (menu 3, race 40, floor 3)")
    p.add_argument("--race-seconds", type=float, default=20,
                   help="autopilot driving time after the green light")
    p.add_argument("--top", type=int, default=12)
    p.add_argument("--size", default="1280x720")
    p.add_argument("--pid", type=int)
    a = p.parse_args()
    if a.pid:
        report(read_smaps(a.pid), a.top)
        return
    from measure_races import race_start_lines  # noqa: E402
    from memory import start_xvfb  # noqa: E402
    os.environ.setdefault("TRUCKRACE_CLIP_CACHE", os.path.join(tempfile.gettempdir(),
                                                                "truckrace-clips"))
    xvfb, display = start_xvfb(a.size)
    env = dict(os.environ, DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    try:
        with tempfile.TemporaryDirectory() as work:
            exe = os.path.join(a.build, "app", "truckrace")
            game = [exe, "--seed", "1", "--size", a.size, "--prefs", os.path.join(work, "p.db"),
                    "--scene", "menu"]
            if a.at == "floor":
                args = [os.path.join(a.build, "bench", "gl_floor"), "--size", a.size,
                        "--frames", "30", "--hold", "3"]
                seconds = a.seconds or 3
            elif a.at == "menu":
                args = game + ["--frames", "600"]
                seconds = a.seconds or 3
            else:
                path = os.path.join(work, "race.script")
                with open(path, "w") as f:
                    f.write("\n".join(race_start_lines(1) + [
                        "autopilot on", "wait-seconds %g" % a.race_seconds, "quit"]) + "\n")
                args = game + ["--script", path]
                seconds = a.seconds or 60
            report(run_and_watch(args, env, seconds, 2.5 if a.at == "menu" else None), a.top)
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
