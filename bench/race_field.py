"""Bench fixture: a content folder whose race scene holds a field of any size.

The career's race scenes carry the player's truck and four opponents. For measuring how a
race's cost grows with the trucks, `field_content` writes a folder beside the real content
(every file linked, nothing copied but the one scene) in which race scene N has N - 1 opponents:
more of the same opponents on further grid slots, each with its own waypoint target. The game
reads it through $TRUCKRACE_CONTENT; the career's own files are never touched.
"""
import copy
import json
import os

PLAYER_SLOT = 4  # the player's grid slot in every race scene


def scene_trucks(scene):
    """The trucks of a race scene as the race manager counts them: the player and the opponents."""
    for o in scene["objects"]:
        for c in o.get("components", []):
            if c.get("type") == "Game_man":
                return 1 + len(c["settings"]["aicars"])
    raise ValueError("no race manager in the scene")


def with_trucks(scene, trucks):
    """A copy of `scene` with `trucks` trucks in the race (the player and trucks - 1 opponents)."""
    scene = copy.deepcopy(scene)
    objects = scene["objects"]
    manager = next(c["settings"] for o in objects for c in o.get("components", [])
                   if c.get("type") == "Game_man")
    names = manager["aicars"]
    by_name = {o.get("name"): o for o in objects}
    models = [by_name[n] for n in names]
    targets = by_name["targets"]["children"]
    wanted = trucks - 1
    if wanted < 0:
        raise ValueError("a race needs the player's truck")
    for n in names[wanted:]:  # a smaller field: the last opponents stay out
        objects.remove(by_name[n])
        targets[:] = [t for t in targets if t["name"] != n + " target"]
    del names[wanted:]
    used = {PLAYER_SLOT} | {c["settings"]["slot"] for n in names for c in by_name[n]["components"]
                            if c["type"] == "GridPlacement"}
    slots = (s for s in range(1000) if s not in used)
    insert_at = objects.index(by_name[models[-1]["name"]]) + 1 if names else len(objects)
    for i in range(len(names), wanted):
        model = models[i % len(models)]
        name = "ai_truck_%d" % (i + 1)
        target = "targets/%s target" % name
        truck = copy.deepcopy(model)
        truck["name"] = name
        over = truck["overrides"][""]
        over["WaypointProgressTracker"]["target"] = target
        over["CarAIControl"]["m_Target"] = target
        for c in truck["components"]:
            if c["type"] == "GridPlacement":
                c["settings"]["slot"] = next(slots)
        objects.insert(insert_at, truck)
        insert_at += 1
        targets.append({"name": name + " target"})
        names.append(name)
    return scene


def field_content(content, race_scene, trucks, dest):
    """Writes into `dest` a content folder like `content` whose scene `race_scene` (a number)
    races `trucks` trucks; returns `dest`."""
    os.makedirs(dest)
    for entry in os.listdir(content):
        if entry != "scenes":
            os.symlink(os.path.join(content, entry), os.path.join(dest, entry))
    scenes = os.path.join(dest, "scenes")
    os.makedirs(scenes)
    name = "race_scene_%d.json" % race_scene
    for entry in os.listdir(os.path.join(content, "scenes")):
        if entry != name:
            os.symlink(os.path.join(content, "scenes", entry), os.path.join(scenes, entry))
    with open(os.path.join(content, "scenes", name)) as f:
        scene = json.load(f)
    with open(os.path.join(scenes, name), "w") as f:
        json.dump(with_trucks(scene, trucks), f, indent=1)
    return dest
