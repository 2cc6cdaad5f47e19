#!/usr/bin/env python3
"""Checks the endless level's floor: every row sequence leaves a path a player can fly, and no
lane stays free for a craft that never steers.

    tools/content/check_endless_paths.py [--seeds N] [--cycles N] [-v]

It reads what ships: the sections of "LevelManager" in content/scenes/endless.json (or, before
that scene exists, endless_blocks.level_manager()), the block prefabs they name and the craft's
settings, and plays the generator's row rules (constant, random and sequenced sections, random
templates per cell and random row shifts, the wrap to startSectionIndex) over many seeds.

1. A path exists. The craft starts at x = 0 in the middle of row 0. Seen from the floor, it
   can move sideways by at most steerSpeed * (m + 1) / 2 for every speed * m it moves forward;
   the check uses the worst case in the promised range: CHECK_SPEED with a speed boost
   (m = 1.3). The set of sideways positions the craft can have is carried forward through
   every obstacle, each grown by the probe's radius, the craft's steering lag
   (steerSpeed / tiltSpeed) and a small margin; moving obstacles count over their whole sweep,
   obstacles of random height at their widest. The set must never be empty.
2. Flying straight ends a run. For every sideways position, a craft that never steers meets
   an obstacle that is certain to be there (not moving, at its lowest) within STRAIGHT_LIMIT
   seconds of the run's start, with the run's speed as the speed increasers raise it.

Exit status 0 when both hold for every seed, 1 otherwise (with what failed).
"""
import argparse
import json
import os
import random
import sys

sys.path.insert(0, os.path.dirname(__file__))
import endless_blocks  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
CONTENT = os.path.join(ROOT, "content")

CHECK_SPEED = 110.0     # the fastest floor (before power-ups) the path rule promises
BOOST = 1.3             # the speed boost's multiplier, the worst case for steering
SAFETY = 0.2            # units kept clear beyond the probe and the lag
STRAIGHT_LIMIT = 120.0  # seconds within which a craft that never steers must be stopped
BLOCK = 64.0
SPAN = 160.0            # how far to either side of the start the floor is followed
DEFAULTS = {"speed": 80.0, "steerSpeed": 8.0, "tiltSpeed": 10.0, "collisionRadius": 0.5}
CRAFT_HEIGHT = 1.2


# ---- Content ----------------------------------------------------------------------------------

def load_json(path):
    with open(path) as f:
        return json.load(f)


def find(objects, name):
    for o in objects:
        if o.get("name") == name:
            return o
    return None


def component(obj, kind):
    for c in obj.get("components", []):
        if c.get("type") == kind:
            return c.get("settings", {})
    return None


def load_setup():
    """(level object, craft settings, craft height) from the scene, or from the generator."""
    scene_path = os.path.join(CONTENT, "scenes", "endless.json")
    craft = dict(DEFAULTS)
    height = CRAFT_HEIGHT
    level = None
    if os.path.exists(scene_path):
        objects = load_json(scene_path)["objects"]
        level = find(objects, "LevelManager")
        player = find(objects, "Player")
        if player:
            craft.update(component(player, "PlayerControl") or {})
            height = player.get("position", [0, height, 0])[1]
    if not level or not level.get("children"):
        level = endless_blocks.level_manager()
    return level, craft, height


class Obstacle:
    """A footprint in block-local x and z; `sure` when it is always there at the craft's height."""

    def __init__(self, x0, x1, z0, z1, sure):
        self.x0, self.x1, self.z0, self.z1, self.sure = x0, x1, z0, z1, sure


def prefab_obstacles(name, band):
    path = os.path.join(CONTENT, "prefabs", name + ".json")
    out = []
    walk(load_json(path), (0.0, 0.0, 0.0), (1.0, 1.0, 1.0), band, out, moving=False, root=True)
    return out


def walk(obj, parent_pos, parent_scale, band, out, moving, root=False):
    if obj.get("layer") == "Powerup":
        return
    if any(abs(a) > 1e-6 for a in obj.get("rotation", [0, 0, 0])):
        raise SystemExit("%s: obstacles are checked unrotated" % obj.get("name"))
    local = [0.0, 0.0, 0.0] if root else obj.get("position", [0, 0, 0])
    pos = [parent_pos[i] + parent_scale[i] * local[i] for i in range(3)]
    own = obj.get("scale", [1, 1, 1])
    scaler = component(obj, "RandomScaler")
    lo_scale = hi_scale = own
    if scaler:
        lo_scale = scaler.get("minScale", [1, 1, 1])
        hi_scale = scaler.get("maxScale", [1, 1, 1])
    slide = component(obj, "SlideMotion")
    offset = [0.0, 0.0, 0.0]
    if slide:
        off = slide.get("offset", [0, 1, 0])
        offset = [parent_scale[i] * off[i] for i in range(3)]
    moves = moving or slide is not None
    box = component(obj, "BoxCollider")
    if box is not None and not box.get("isTrigger", False):
        size = box.get("size", [1, 1, 1])
        centre = box.get("center", [0, 0, 0])

        def extent(scale):
            s = [parent_scale[i] * scale[i] for i in range(3)]
            c = [pos[i] + s[i] * centre[i] for i in range(3)]
            h = [abs(s[i] * size[i]) / 2 for i in range(3)]
            return c, h

        c_hi, h_hi = extent(hi_scale)
        c_lo, h_lo = extent(lo_scale)
        ends = [(c_hi, h_hi), ([c_hi[i] + offset[i] for i in range(3)], h_hi)]
        xs = [e[0][0] - e[1][0] for e in ends] + [e[0][0] + e[1][0] for e in ends]
        zs = [e[0][2] - e[1][2] for e in ends] + [e[0][2] + e[1][2] for e in ends]
        ys = [e[0][1] - e[1][1] for e in ends] + [e[0][1] + e[1][1] for e in ends]
        if min(ys) < band[1] and max(ys) > band[0]:
            # Sure: not moving, and at its lowest it still spans the craft's height band.
            sure = (not moves and c_lo[1] - h_lo[1] < band[0] and c_lo[1] + h_lo[1] > band[1])
            out.append(Obstacle(min(xs), max(xs), min(zs), max(zs), sure))
    child_scale = [parent_scale[i] * hi_scale[i] for i in range(3)]
    for child in obj.get("children", []):
        walk(child, pos, child_scale, band, out, moves)


# ---- The generator's rows ---------------------------------------------------------------------

class Section:
    def __init__(self, obj):
        self.name = obj["name"]
        self.increase = 1.0
        inc = component(obj, "SpeedIncreaser")
        if inc is not None:
            self.increase = inc.get("increaseFactor", 1.1)
        for kind in ("ConstantSection", "RandomSection", "SectionSequence"):
            s = component(obj, kind)
            if s is not None:
                self.kind, self.s = kind, s
                return
        raise SystemExit("section %s has no kind" % self.name)

    def rows(self, rng):
        """Yields (templates of the cells, row shift) until the section completes."""
        s = self.s
        if self.kind == "ConstantSection":
            if s.get("isInfinite", False):
                raise SystemExit("section %s never completes: a run would never leave it" % self.name)
            for _ in range(s.get("length", 3)):
                yield lambda cell: s["block"], 0.0
        elif self.kind == "RandomSection":
            for _ in range(s.get("length", 10)):
                shift = rng.randint(-8, 7) * 0.0625 * BLOCK if s.get("randomizeXPosition", True) else 0.0
                picks = {}

                def pick(cell, picks=picks):
                    if cell not in picks:
                        picks[cell] = rng.choice(s["blocks"])
                    return picks[cell]
                yield pick, shift
        else:
            seq, per, repeats = s["blockSequence"], s.get("rowsPerBlock", 3), s.get("repeats", 1)
            index = count = loops = 0
            while loops < repeats:
                count += 1
                if count == per:
                    index, count = index + 1, 0
                    if index == len(seq):
                        index, loops = 0, loops + 1
                entry = seq[index]
                yield lambda cell, entry=entry: entry, 0.0


def run_rows(sections, start, rng, cycles):
    """(section, templates by cell, shift) of each row of a run from its start."""
    for _ in range(cycles):
        for sec in sections[start:]:
            for pick, shift in sec.rows(rng):
                yield sec, pick, shift


# ---- Checks -----------------------------------------------------------------------------------

def merge(intervals):
    out = []
    for a, b in sorted(intervals):
        if out and a <= out[-1][1]:
            out[-1][1] = max(out[-1][1], b)
        else:
            out.append([a, b])
    return out


def subtract(reach, blocked):
    out = []
    for a, b in reach:
        pieces = [[a, b]]
        for c, d in blocked:
            nxt = []
            for p, q in pieces:
                if d <= p or c >= q:
                    nxt.append([p, q])
                    continue
                if c > p:
                    nxt.append([p, c])
                if d < q:
                    nxt.append([d, q])
            pieces = nxt
        out.extend(pieces)
    return out


def free_of(blocked):
    out, at = [], -SPAN
    for a, b in merge(blocked):
        if a > at:
            out.append([at, a])
        at = max(at, b)
    if at < SPAN:
        out.append([at, SPAN])
    return out


def spread(reach, free, d):
    """Every position reachable by moving at most d sideways without crossing a blocked part."""
    out = []
    for f0, f1 in free:
        inside = [(max(a, f0), min(b, f1)) for a, b in reach if b > f0 and a < f1]
        for a, b in inside:
            out.append([max(f0, a - d), min(f1, b + d)])
    return merge(out)


def row_obstacles(pick, shift, z_row, templates, clearance):
    """Blocked (x0, x1, z0, z1) of one row in floor coordinates, every cell across the span."""
    out = []
    cells = int(SPAN // BLOCK) + 2
    for cell in range(-cells, cells + 1):
        cx = cell * BLOCK + shift
        for o in templates[pick(cell)]:
            x0, x1 = cx + o.x0 - clearance, cx + o.x1 + clearance
            if x1 < -SPAN or x0 > SPAN:
                continue
            out.append((x0, x1, z_row + o.z0 - clearance, z_row + o.z1 + clearance))
    return out


def check_paths(sections, start, templates, craft, seeds, cycles, verbose):
    slope = craft["steerSpeed"] * (BOOST + 1) / 2 / (CHECK_SPEED * BOOST)
    clearance = craft["collisionRadius"] + craft["steerSpeed"] / craft["tiltSpeed"] + SAFETY
    worst = None
    for seed in range(seeds):
        rng = random.Random(seed)
        reach = [[0.0, 0.0]]
        z = 0.0  # the floor position the reach set stands at
        pending = []
        for k, (sec, pick, shift) in enumerate(run_rows(sections, start, rng, cycles)):
            pending.extend(row_obstacles(pick, shift, k * BLOCK, templates, clearance))
            # Carry the set up to where this row's obstacles can no longer affect later rows'
            # starting lines: the row's far edge.
            limit = k * BLOCK + BLOCK / 2
            edges = sorted({z, limit} | {e for o in pending for e in (o[2], o[3]) if z < e < limit})
            for z0, z1 in zip(edges, edges[1:]):
                active = [(o[0], o[1]) for o in pending if o[2] < z1 and o[3] > z0]
                free = free_of(active)
                reach = subtract(reach, active)
                reach = spread(reach, free, slope * (z1 - z0))
                if not reach:
                    return "seed %d: no path left in section %s, row %d (z %.0f)" % (
                        seed, sec.name, k, z0)
            z = limit
            pending = [o for o in pending if o[3] > z]
            width = sum(b - a for a, b in reach)
            if worst is None or width < worst[0]:
                worst = (width, seed, sec.name, k)
    if verbose and worst:
        print("paths: narrowest reachable width %.1f (seed %d, %s, row %d)" % worst)
    return None


def check_straight(sections, start, templates, craft, seeds, cycles, horizon, verbose):
    r = craft["collisionRadius"]
    xs = [i * 0.25 - BLOCK / 2 for i in range(int(BLOCK / 0.25))]
    longest = 0.0
    for seed in range(seeds):
        rng = random.Random(1000 + seed)
        alive = set(range(len(xs)))
        hit_at = {}
        speed_changes = []  # (distance, factor)
        last = None
        for k, (sec, pick, shift) in enumerate(run_rows(sections, start, rng, cycles)):
            if sec is not last and sec.increase != 1.0:
                # The notice comes as the section's first row appears at the horizon.
                speed_changes.append((max(0.0, k * BLOCK - horizon), sec.increase))
            last = sec
            z_row = k * BLOCK
            for cell in (-1, 0, 1):
                cx = cell * BLOCK + shift
                for o in templates[pick(cell)]:
                    if not o.sure or z_row + o.z1 + r < 0:
                        continue
                    for i in list(alive):
                        if cx + o.x0 - r < xs[i] < cx + o.x1 + r:
                            hit_at[i] = z_row + o.z0 - r
                            alive.discard(i)
            if not alive:
                break
        if alive:
            return "seed %d: flying straight at x = %.2f meets nothing in %d cycles" % (
                seed, xs[min(alive)], cycles)
        for d in hit_at.values():
            longest = max(longest, travel_time(d, craft["speed"], speed_changes))
    if verbose:
        print("straight: the longest straight flight lasts %.1f s" % longest)
    if longest > STRAIGHT_LIMIT:
        return "flying straight lasts %.1f s (limit %.0f s)" % (longest, STRAIGHT_LIMIT)
    return None


def travel_time(distance, speed, changes):
    t, at = 0.0, 0.0
    for d, f in sorted(changes):
        if d >= distance:
            break
        t += (d - at) / speed
        at, speed = d, speed * f
    return t + (distance - at) / speed


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--seeds", type=int, default=40)
    ap.add_argument("--cycles", type=int, default=2)
    ap.add_argument("-v", "--verbose", action="store_true")
    args = ap.parse_args()
    level, craft, height = load_setup()
    settings = component(level, "LevelManager") or {}
    start = settings.get("startSectionIndex", 1)
    horizon = settings.get("horizonDist", 300)
    sections = [Section(o) for o in level["children"]]
    if not 0 < start < len(sections):
        print("startSectionIndex %d is not a run section" % start)
        return 1
    band = (height - craft["collisionRadius"], height + craft["collisionRadius"])
    names = set()
    for sec in sections[start:]:
        s = sec.s
        names.update([s["block"]] if "block" in s else s.get("blocks", []) + s.get("blockSequence", []))
    templates = {n: prefab_obstacles(n.split(":", 1)[1], band) for n in sorted(names)}
    failures = [f for f in (
        check_paths(sections, start, templates, craft, args.seeds, args.cycles, args.verbose),
        check_straight(sections, start, templates, craft, args.seeds, args.cycles, horizon,
                       args.verbose)) if f]
    for f in failures:
        print("check_endless_paths: " + f)
    if not failures:
        print("check_endless_paths: %d templates, %d sections, %d seeds: every run has a path "
              "at %.0f units/s; flying straight always ends" % (
                  len(templates), len(sections), args.seeds, CHECK_SPEED))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
