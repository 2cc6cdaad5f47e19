#!/usr/bin/env python3
"""Power-ups of the endless-run mode: their pick-up prefabs and the pieces other generators place.

Writes content/prefabs/endless/powerups/{credit_bonus,slow_motion,speed_boost}.json. Each is a
pick-up ("PowerupCollectable" with a kinematic sphere collider on the "Powerup" layer) with a
low-poly model that bobs gently and reads at speed by shape and colour - a gold coin for the
credit bonus, a blue hourglass for the slow motion, a red double chevron for the speed boost -
and a child "effect" carrying the power-up itself with its own pick-up clip.

make_endless.py imports this module for the scene's PowerupManager (manager()) and the
sections' spawners (spawner()); endless_blocks.py for the spawn points in the block templates
(spawn_point()). make_endless.py also has it write the test scenes of the power-up scenarios
from the scene it just made: tests/scenarios/scenes/endless_powerup_*.json are the real
endless scene with a level of plain blocks that puts chosen power-ups on the craft's line.
Run on its own, it writes the prefabs and the test scenes from the committed scene.
"""
import json
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
PREFAB_DIR = "endless/powerups"

# Height of a pick-up's centre above the floor: the craft's flying height, so the probe meets it.
PICKUP_HEIGHT = 1.2
# The pick-up's catch radius: a craft a little off its line still collects it.
PICKUP_RADIUS = 1.8

GOLD, GOLD_DARK = "#ffc62e", "#c98a12"
BLUE, BLUE_LIGHT, GLASS = "#2f8dff", "#9fd2ff", "#d9f0ff"
RED, ORANGE = "#ff3b2a", "#ff9a1f"


def _part(name, mesh, pos, scale, color, rot=(0, 0, 0), unlit=False):
    settings = {"mesh": "mesh:" + mesh, "color": color, "vertexColors": False}
    if unlit:
        settings["unlit"] = True
    return {"name": name, "position": list(pos), "rotation": list(rot), "scale": list(scale),
            "components": [{"type": "MeshRenderer", "settings": settings}]}


def _coin():
    # A standing coin facing the craft, with a raised rim and a bright inlay.
    return [
        _part("coin", "cylinder@18", (0, 0, 0), (2.2, 0.35, 2.2), GOLD, rot=(90, 0, 0)),
        _part("rim", "cylinder@18", (0, 0, 0), (2.5, 0.22, 2.5), GOLD_DARK, rot=(90, 0, 0)),
        _part("inlay_front", "box", (0, 0, -0.2), (0.35, 1.2, 0.06), "#fff3b8", unlit=True),
        _part("inlay_back", "box", (0, 0, 0.2), (0.35, 1.2, 0.06), "#fff3b8", unlit=True),
    ]


def _hourglass():
    # Two cones tip to tip between two caps, with a glowing core.
    return [
        _part("top_cap", "cylinder@10", (0, 1.15, 0), (1.7, 0.2, 1.7), BLUE),
        _part("bottom_cap", "cylinder@10", (0, -1.15, 0), (1.7, 0.2, 1.7), BLUE),
        _part("upper_glass", "cone@10", (0, 0.55, 0), (1.4, 1.1, 1.4), GLASS, rot=(180, 0, 0)),
        _part("lower_glass", "cone@10", (0, -0.55, 0), (1.4, 1.1, 1.4), BLUE_LIGHT),
        _part("core", "sphere@8", (0, 0, 0), (0.35, 0.35, 0.35), "#ffffff", unlit=True),
        _part("post_l", "box", (-0.75, 0, 0), (0.12, 2.2, 0.12), BLUE),
        _part("post_r", "box", (0.75, 0, 0), (0.12, 2.2, 0.12), BLUE),
    ]


def _chevrons():
    # Two upright chevrons, one over the other, pointing up like a boost sign, facing the craft.
    parts = []
    for i, (y, color) in enumerate(((0.55, RED), (-0.45, ORANGE))):
        parts.append(_part("arm_l%d" % i, "box", (-0.5, y, 0), (1.35, 0.42, 0.4), color,
                           rot=(0, 0, 38)))
        parts.append(_part("arm_r%d" % i, "box", (0.5, y, 0), (1.35, 0.42, 0.4), color,
                           rot=(0, 0, -38)))
    parts.append(_part("plate", "cylinder@12", (0, 0.05, 0.25), (2.6, 0.12, 2.6), "#3a1012",
                       rot=(90, 0, 0)))
    parts.append(_part("glow", "sphere@8", (0, 1.2, 0), (0.3, 0.3, 0.3), "#fff0c8", unlit=True))
    return parts


# kind -> (prefab name, model parts, power-up component, clip)
KINDS = {
    "credit_bonus": (_coin, {"type": "BonusCredits", "settings": {
        "infoText": "CREDIT BONUS", "bonusAmount": 500, "collectedSfx": "clip:PickupCredit"}}),
    "slow_motion": (_hourglass, {"type": "SlowMotion", "settings": {
        "infoText": "SLOW MOTION", "speedFactor": 0.4, "duration": 2.0, "fadeTime": 0.4,
        "creditBonus": 200, "collectedSfx": "clip:PickupSlowmo"}}),
    "speed_boost": (_chevrons, {"type": "SpeedBoost", "settings": {
        "infoText": "SPEED BOOST", "boostAmount": 1.3, "boostTime": 2.0, "fadeInTime": 0.5,
        "fadeOutTime": 1.0, "creditBonus": 500, "collectedSfx": "clip:PickupBoost"}}),
}

# Asset names of the three templates, for the spawners.
TEMPLATES = ["prefab:%s/%s" % (PREFAB_DIR, kind) for kind in KINDS]


def pickup(kind):
    model, effect = KINDS[kind]
    return {
        "name": "powerup_" + kind,
        "layer": "Powerup",
        "components": [
            {"type": "Rigidbody", "settings": {"isKinematic": True, "useGravity": False}},
            {"type": "SphereCollider", "settings": {"radius": PICKUP_RADIUS,
                                                    "center": [0, PICKUP_HEIGHT, 0]}},
            {"type": "PowerupCollectable"},
        ],
        "children": [
            {"name": "model", "position": [0, PICKUP_HEIGHT, 0], "children": [
                {"name": "bob", "components": [bob()], "children": model()}]},
            {"name": "effect", "components": [effect]},
        ],
    }


def bob():
    """The gentle float of a lying pick-up (a slide effect that slows with a slow motion)."""
    return {"type": "SlideMotion", "settings": {"offset": [0, 0.6, 0], "cycleTime": 1.6}}


def spawn_point(name, pos):
    """A place in a block template where a power-up may appear (floor level, block-local)."""
    return {"name": name, "position": list(pos), "components": [{"type": "PowerupSpawnPoint"}]}


def spawner(frequency):
    """The component a level section carries to put power-ups into its blocks."""
    return {"type": "PowerupSpawner", "settings": {"powerupFrequency": frequency,
                                                   "powerupTemplates": list(TEMPLATES)}}


def manager():
    """The scene's one PowerupManager."""
    return {"name": "PowerupManager", "components": [{"type": "PowerupManager"}]}


def write_prefabs():
    out_dir = os.path.join(ROOT, "content", "prefabs", PREFAB_DIR)
    os.makedirs(out_dir, exist_ok=True)
    prefabs = {kind: pickup(kind) for kind in KINDS}
    prefabs["lane"] = _floor("lane", True)
    prefabs["lane_plain"] = _floor("lane_plain", False)
    for name, data in prefabs.items():
        with open(os.path.join(out_dir, name + ".json"), "w") as f:
            json.dump(data, f, indent=1)
            f.write("\n")


# ---- Test scenes -----------------------------------------------------------------------------
# The scene as it ships, with its level replaced: the run starts with one row per entry of a
# power-up sequence (or a plain row for None), each a lane block whose one spawn point lies on
# the craft's line, then plain floor for ever. Nothing else spawns, so a scenario knows which
# power-up the craft meets and when: the first 20 m into the run, then one every 64 m.

LANE = PREFAB_DIR + "/lane"        # a plain block with a spawn point on the craft's line
PLAIN = PREFAB_DIR + "/lane_plain"  # a plain block
LANE_POINT_Z = 20.0
TEST_SCENES = {
    "endless_powerup_credit_bonus": ["credit_bonus"],
    "endless_powerup_slow_motion": ["slow_motion"],
    "endless_powerup_speed_boost": ["speed_boost"],
    "endless_powerup_boost_in_slow_motion": ["slow_motion", None, "speed_boost"],
    # For the screenshots: each kind a few rows ahead of the start, one after the other.
    "endless_powerup_showcase": [None, None, "credit_bonus", None, "slow_motion", None,
                                 "speed_boost"],
}


CALM_BLOCK = os.path.join("endless", "blocks", "calm.json")  # the level's quiet block


def _floor(name, with_point):
    """A block with the look of the level's calm block (a plain tile before the level's
    blocks exist) and, with `with_point`, one spawn point on the craft's line."""
    path = os.path.join(ROOT, "content", "prefabs", CALM_BLOCK)
    if os.path.exists(path):
        with open(path) as f:
            calm = json.load(f)
        children = [c for c in calm.get("children", [])
                    if not any(k["type"] == "PowerupSpawnPoint" for k in c.get("components", []))]
    else:
        children = [{"name": "tile", "position": [0, -0.1, 0], "scale": [63.6, 0.2, 63.6],
                     "components": [{"type": "MeshRenderer", "settings": {
                         "mesh": "mesh:box", "color": "#2b3350", "vertexColors": False}}]}]
    if with_point:
        children.append(spawn_point("spawn", (0, 0, LANE_POINT_Z)))
    return {"name": name, "children": children}


def test_level(sequence):
    def section(name, block, length=1, infinite=False, kind=None):
        comps = [{"type": "ConstantSection", "settings": {
            "block": "prefab:" + block, "length": length, "isInfinite": infinite}}]
        if kind:
            comps.append({"type": "PowerupSpawner", "settings": {
                "powerupFrequency": 1.0, "powerupTemplates": ["prefab:%s/%s" % (PREFAB_DIR, kind)]}})
        return {"name": name, "components": comps}
    sections = [section("Backdrop", PLAIN, infinite=True)]
    for i, kind in enumerate(sequence):
        sections.append(section("Row%d" % i, LANE if kind else PLAIN, kind=kind))
    sections.append(section("Plain", PLAIN, infinite=True))
    return {"name": "LevelManager", "components": [{"type": "LevelManager", "settings": {
        "startSectionIndex": 1, "horizonDist": 300}}], "children": sections}


def write_test_scenes(shipped=None):
    """Writes the test scenes from `shipped` (the endless scene's data), else from the
    committed content/scenes/endless.json."""
    if shipped is None:
        scene_path = os.path.join(ROOT, "content", "scenes", "endless.json")
        if not os.path.exists(scene_path):
            return
        with open(scene_path) as f:
            shipped = json.load(f)
    out_dir = os.path.join(ROOT, "tests", "scenarios", "scenes")
    os.makedirs(out_dir, exist_ok=True)
    for name, sequence in TEST_SCENES.items():
        scene = json.loads(json.dumps(shipped))
        scene["objects"] = [test_level(sequence) if o["name"] == "LevelManager" else o
                            for o in scene["objects"]]
        with open(os.path.join(out_dir, name + ".json"), "w") as f:
            json.dump(scene, f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    write_prefabs()
    write_test_scenes()
