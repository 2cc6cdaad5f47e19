#!/usr/bin/env python3
"""The endless-run floor: its 64 x 64 block templates and the level's sections.

Writes content/prefabs/endless/blocks/NAME.json, one prefab per template, and gives
make_endless.py the "LevelManager" object with its sections (level_manager()). Run on its own,
it writes the prefabs only.

A template is a floor tile (a dark grid that reads as speed) and its obstacles: every obstacle
carries a query-only box collider of its footprint, so the craft's probe finds it wherever the
floor has moved it. Obstacles are tall and brightly lit so they read from the horizon.

Kinds of template, each of its own character:
  calm      light strips scrolling along the floor (UVScroller); no obstacles
  pillars   two staggered waves of pillars of varied heights (RandomScaler)
  poles     three waves of thin slalom poles with lit tops
  towers    one wave of tall towers of varied heights (RandomScaler)
  pistons   square pistons rising from the floor and sinking back (SlideMotion)
  sliders   blocks sliding across the lanes and back (SlideMotion)
  gate_*    a low fence across the block with one lit arch to fly through
  wall_*    tall walls across the block, each with one gap

The path rule (docs/endless.md, checked by check_endless_paths.py): rows that are shifted
sideways at random (random sections) hold only "porous" templates - pillars, poles, towers,
pistons - whose waves are at least 32 units apart and whose obstacles are at most 3 units
wide, so that from wherever the craft is a short side-step passes each wave. Fences and walls
come only in sequences, whose openings open wide at first and then narrow or wander by at most
what the craft can steer in one row at the checked speed.

Power-up spawn points sit in free lanes; SPAWN_POINTS lists them per template, and the blocks
carry them as endless_powerups.spawn_point() children when that module is present.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
try:
    import endless_powerups  # the power-ups' spawn points and spawners
except ImportError:  # pragma: no cover - the power-ups are optional content
    endless_powerups = None

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
PREFAB_DIR = "endless/blocks"
BLOCK = 64.0
HALF = BLOCK / 2

# ---- Palette: a night-time neon track ---------------------------------------------------------
FLOOR = "#1a2046"
FLOOR_LINE = "#3850b8"
CYAN = "#27e3ff"
MAGENTA = "#ff3fa4"
ORANGE = "#ff8a2a"
VIOLET = "#8a5cff"
LIME = "#9dff4a"
STEEL = "#3a4266"
WHITE = "#f4f7ff"


def part(name, mesh, pos, scale, color, unlit=False, extra=None, texture=None, rot=None,
         shadows=True):
    settings = {"mesh": "mesh:" + mesh, "color": color, "vertexColors": False}
    if unlit:
        settings["unlit"] = True
    if unlit or not shadows:
        settings["castShadows"] = False
    if texture:
        settings.update(texture)
    o = {"name": name, "position": [round(v, 3) for v in pos],
         "scale": [round(v, 3) for v in scale],
         "components": [{"type": "MeshRenderer", "settings": settings}] + (extra or [])}
    if rot:
        o["rotation"] = list(rot)
    return o


def collider():
    # The footprint of the object's own (scaled) unit shape; found by the probe, never simulated.
    return {"type": "BoxCollider", "settings": {"size": [1, 1, 1], "queryOnly": True}}


def solid(name, mesh, x, z, w, h, d, color, y0=0.0, extra=None):
    """An obstacle w wide (x), h high, d deep (z) standing on the floor (or from y0)."""
    return part(name, mesh, (x, y0 + h / 2, z), (w, h, d), color, extra=[collider()] + (extra or []))


def varied(name, mesh, x, z, w, d, color, low, high, cap=None):
    """An obstacle whose height is drawn between low and high when its block is made."""
    body = part("body", mesh, (0, 0.5, 0), (w, 1, d), color, extra=[collider()])
    children = [body]
    if cap:
        children.append(part("cap", mesh, (0, 1.0, 0), (w * 1.08, 0.04, d * 1.08), cap, unlit=True))
    return {"name": name, "position": [x, 0, z], "components": [
        {"type": "RandomScaler", "settings": {"minScale": [1, low, 1], "maxScale": [1, high, 1]}}],
        "children": children}


def floor(accent):
    """The tile: a dark floor with lit lines every 16 units (the block's front edge in the
    template's accent colour), which stream past at speed."""
    # The floor takes shadows but casts none: nothing lies under it, and as a caster it filled
    # the whole shadow map every frame (a million texels) for no shadow at all.
    out = [part("floor", "plane", (0, 0, 0), (BLOCK / 10, 1, BLOCK / 10), FLOOR, shadows=False)]
    for i in range(4):
        at = -HALF + 16 * i
        out.append(part("line_x%d" % i, "box", (at, 0.02, 0), (0.25, 0.04, BLOCK), FLOOR_LINE,
                        unlit=True))
        out.append(part("line_z%d" % i, "box", (0, 0.02, at), (BLOCK, 0.04, 0.35 if i else 0.6),
                        accent if i == 0 else FLOOR_LINE, unlit=True))
    return out


# ---- Templates --------------------------------------------------------------------------------

def calm():
    strips = []
    for i, x in enumerate((-24, -8, 8, 24)):
        scroll = {"type": "UVScroller", "settings": {"xSpeed": 0, "ySpeed": 0.8 + 0.3 * (i % 2)}}
        strips.append(part("strip_%d" % i, "box", (x, 0.03, 0), (0.8, 0.05, BLOCK), CYAN,
                           unlit=True, extra=[scroll],
                           texture={"texture": "texture:stripes", "textureScale": [1, 8]}))
    return floor(CYAN) + strips


def pillars():
    out = []
    for i, x in enumerate((-24, -8, 8, 24)):
        out.append(varied("pillar_a%d" % i, "box", x, -16, 2, 2, MAGENTA, 5, 11, cap=WHITE))
    for i, x in enumerate((-32, -16, 0, 16)):
        out.append(varied("pillar_b%d" % i, "box", x, 16, 2, 2, VIOLET, 5, 11, cap=WHITE))
    return floor(MAGENTA) + out


def poles():
    out = []
    for wave, (z, shift) in enumerate(((-21, 0), (0, 5), (21, 10))):
        for i in range(4):
            x = -32 + shift + 16 * i
            out.append(solid("pole_%d%d" % (wave, i), "cylinder@8", x, z, 0.8, 7, 0.8,
                             ORANGE if (i + wave) % 2 else WHITE))
            out.append(part("light_%d%d" % (wave, i), "sphere@8", (x, 7.3, z), (0.9, 0.9, 0.9),
                            LIME, unlit=True))
    return floor(ORANGE) + out


def towers():
    out = []
    for i, x in enumerate((-16, 16)):
        out.append(varied("tower_%d" % i, "box", x, 0, 3, 3, STEEL, 8, 22, cap=CYAN))
        out.append(part("band_%d" % i, "box", (x, 1.6, 0), (3.1, 0.3, 3.1), CYAN, unlit=True))
    return floor(CYAN) + out


def pistons():
    out = []
    for wave, (z, xs) in enumerate(((-16, (-24, 0, 24)), (16, (-12, 12)))):
        for i, x in enumerate(xs):
            # Sunk 5 units into the floor at rest, up to 3 above it at the top of its stroke.
            slide = {"type": "SlideMotion", "settings": {"offset": [0, 8, 0], "cycleTime": 2.5}}
            out.append(solid("piston_%d%d" % (wave, i), "box", x, z, 3, 5, 3, ORANGE, y0=-5,
                             extra=[slide]))
            out.append(part("pad_%d%d" % (wave, i), "box", (x, 0.03, z), (3.6, 0.05, 3.6),
                            MAGENTA, unlit=True))
    return floor(ORANGE) + out


def sliders():
    out = []
    for i, x in enumerate((-21, 11)):
        # Each block sweeps 10 units across its lane and back (x to x + 10).
        slide = {"type": "SlideMotion", "settings": {"offset": [10, 0, 0], "cycleTime": 3}}
        out.append(solid("slider_%d" % i, "box", x, 16, 3, 4, 3, LIME, extra=[slide]))
        out.append(part("rail_%d" % i, "box", (x + 5, 0.03, 16), (13, 0.05, 0.4), LIME, unlit=True))
    return floor(LIME) + out


def fence_row(name, centre, width, z, height, color, trim, arch):
    """Panels across the whole block but for one opening [centre - width/2, centre + width/2]."""
    lo, hi = centre - width / 2, centre + width / 2
    out = []
    # The opening repeats every block: what is left of [-32, 32) around it is fenced.
    spans = [(-HALF, lo), (hi, HALF)]
    if lo < -HALF:
        spans = [(hi, lo + BLOCK)]
    elif hi > HALF:
        spans = [(hi - BLOCK, lo)]
    spans = [(s, e) for s, e in spans if e - s > 0.05]
    for i, (s, e) in enumerate(spans):
        out.append(solid("%s_%d" % (name, i), "box", (s + e) / 2, z, e - s, height, 1.2, color))
        out.append(part("%s_trim_%d" % (name, i), "box", ((s + e) / 2, height + 0.05, z),
                        (e - s, 0.1, 1.3), trim, unlit=True))
        if height > 5:  # tall walls carry a lit band at the craft's eye level
            out.append(part("%s_band_%d" % (name, i), "box", ((s + e) / 2, 2.2, z),
                            (e - s, 0.5, 1.3), trim, unlit=True))
    if arch:
        for side, x in (("l", lo), ("r", hi)):
            if -HALF <= x <= HALF:
                out.append(solid("%s_post_%s" % (name, side), "box", x, z, 0.8, 8, 1.4, trim))
        out.append(part("%s_arch" % name, "box", (centre, 8.2, z), (width + 0.8, 0.6, 1.4), trim,
                        unlit=True))
    return out


def gate(centre, width):
    return floor(VIOLET) + fence_row("fence", centre, width, 0, 3.5, VIOLET, CYAN, True)


def wall(centre, width):
    return floor(MAGENTA) + fence_row("wall", centre, width, 8, 9, STEEL, MAGENTA, False)


# The sequences of fences and walls: (centre, width) of each row's opening. They open wide and
# then narrow or wander by at most 8 units of width, or 4 of centre, a row.
GATE_ROWS = [(0, 56), (0, 48), (0, 40), (0, 32), (0, 24), (0, 18), (4, 18), (8, 18), (12, 18),
             (8, 18), (4, 18), (0, 18), (-4, 18), (-8, 18), (-4, 18), (0, 24), (0, 40)]
WALL_ROWS = [(0, 56), (-4, 48), (-8, 40), (-10, 32), (-10, 24), (-6, 20), (-2, 20), (2, 20),
             (6, 20), (10, 20), (14, 20), (10, 24), (6, 32), (2, 44)]


def gate_name(centre, width):
    return "gate_%s%d_w%d" % ("m" if centre < 0 else "p", abs(centre), width)


def wall_name(centre, width):
    return "wall_%s%d_w%d" % ("m" if centre < 0 else "p", abs(centre), width)


def templates():
    """Every template: name -> list of the block's child objects."""
    out = {"calm": calm(), "pillars": pillars(), "poles": poles(), "towers": towers(),
           "pistons": pistons(), "sliders": sliders()}
    for c, w in GATE_ROWS:
        out[gate_name(c, w)] = gate(c, w)
    for c, w in WALL_ROWS:
        out[wall_name(c, w)] = wall(c, w)
    return out


def spawn_points(name):
    """Block-local floor positions where a power-up may appear in template `name`."""
    fixed = {
        "calm": [(0, 0, -16), (-16, 0, 16), (16, 0, 0)],
        "pillars": [(0, 0, -16), (-8, 0, 16), (24, 0, 0)],
        "poles": [(-24, 0, -10), (8, 0, 10)],
        "towers": [(0, 0, 0), (-28, 0, -20), (28, 0, 20)],
        "pistons": [(-12, 0, -16), (0, 0, 16)],
        "sliders": [(0, 0, 16), (-32, 0, 0)],
    }
    if name in fixed:
        return fixed[name]
    # Fences and walls: in the opening.
    centre = float(name.split("_")[1][1:]) * (-1 if name.split("_")[1][0] == "m" else 1)
    z = 0 if name.startswith("gate") else 8
    return [(centre, 0, z - 12)]


def block(name, children):
    points = []
    if endless_powerups:
        points = [endless_powerups.spawn_point("spawn_%d" % i, p)
                  for i, p in enumerate(spawn_points(name))]
    return {"name": name, "children": children + points}


def asset(name):
    return "prefab:%s/%s" % (PREFAB_DIR, name)


# ---- Sections ---------------------------------------------------------------------------------

START_SECTION = 1
SPEED_STEP = 1.05  # each speed increaser: five percent faster
POWERUP_FREQUENCY = 0.2


def section(name, kind, settings, extra=None, powerups=True):
    comps = [{"type": kind, "settings": settings}] + (extra or [])
    if powerups and endless_powerups:
        comps.append(endless_powerups.spawner(POWERUP_FREQUENCY))
    return {"name": name, "components": comps}


def message(text):
    return {"type": "SectionMessage", "settings": {"message": text}}


def faster():
    return {"type": "SpeedIncreaser", "settings": {"increaseFactor": SPEED_STEP,
                                                   "message": "Speed Increased!"}}


def sequence(entries, rows_per_block=1):
    # The first entry gets rows_per_block - 1 rows at the start of the pass and its last one at
    # the end: a calm first entry leads in and out.
    return {"blockSequence": [asset(e) for e in entries], "rowsPerBlock": rows_per_block,
            "repeats": 1}


def sections():
    """The children of "LevelManager", in order: section 0 the menus' backdrop, then a run."""
    return [
        section("Backdrop", "ConstantSection", {"block": asset("calm"), "isInfinite": True},
                powerups=False),
        section("WarmUp", "SectionSequence", sequence(["calm", "pillars"], 3),
                [message("Dodge the pillars!")]),
        section("Field", "RandomSection",
                {"blocks": [asset("pillars"), asset("poles"), asset("towers")], "length": 10}),
        section("Gates", "SectionSequence",
                sequence(["calm"] + [gate_name(c, w) for c, w in GATE_ROWS]),
                [message("Fly through the gates!")]),
        section("Sliders", "SectionSequence", sequence(["calm", "sliders"], 4), [faster()]),
        section("Pistons", "RandomSection",
                {"blocks": [asset("pistons"), asset("poles"), asset("towers"), asset("pillars")],
                 "length": 12}),
        section("Walls", "SectionSequence",
                sequence(["calm"] + [wall_name(c, w) for c, w in WALL_ROWS]),
                [message("Walls ahead!")]),
        section("Breather", "ConstantSection", {"block": asset("calm"), "length": 2}, [faster()]),
    ]


def level_manager():
    """The "LevelManager" object of the endless scene with its sections."""
    return {"name": "LevelManager", "components": [
        {"type": "LevelManager", "settings": {"startSectionIndex": START_SECTION}}],
        "children": sections()}


def write_prefabs():
    out_dir = os.path.join(ROOT, "content", "prefabs", PREFAB_DIR)
    os.makedirs(out_dir, exist_ok=True)
    names = templates()
    for stale in os.listdir(out_dir):
        if stale.endswith(".json") and stale[:-5] not in names:
            os.remove(os.path.join(out_dir, stale))
    for name, children in sorted(names.items()):
        with open(os.path.join(out_dir, name + ".json"), "w") as f:
            json.dump(block(name, children), f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    write_prefabs()
