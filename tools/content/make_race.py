#!/usr/bin/env python3
"""Writes the five race scenes (content/scenes/race_scene_1..5.json) and the prefabs they share
(content/prefabs/race/): the race display, the touch controls and the chase-camera rig.

Every race scene holds the race manager "game_man", the circuit (also the scenery the hand-over
to the menus hides), one player truck per catalogue truck (all parked; the race manager wakes
the selected one on the back of the grid), four opponents in front of it, the chase and
on-board cameras, the start-light signals, the race display and the touch controls.
Run it after changing the catalogue, a prefab layout or the grid.
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from catalogue import TRUCKS  # noqa: E402
from ui import (ACCENT, ACCENT_TEXT, INK, MUTED, PANEL, binding, button, group,  # noqa
                image, label, panel, rect, stretch)

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCENES = range(1, 6)
PLAYER_SLOT = 4                     # the back of the grid
AI_PREFABS = [2, 3, 4, 5]           # opponents' trucks, for variety; grid slots 0..3
RUN_OFF_MARGIN = 0.5                # metres beyond the barriers' inner faces (see below)
ONBOARD_OFFSET = [-0.45, 2.45, 3.5]  # on-board camera: the driver's eye, just ahead of the windscreen
ONBOARD_PITCH = 4                    # degrees, looking slightly down the road
CANVAS = {"scaleMode": "ScaleWithScreenSize", "referenceResolution": [1280, 720],
          "matchWidthOrHeight": 0.5}
HUD = "canvasui"
TOUCH = "zelk_canv"
COUNTDOWN_COLOUR = {3: "#142033"}  # scenes whose backdrop behind the countdown is orange sand
DIAL = 176                          # rev counter diameter, canvas pixels
NEEDLE_REST, NEEDLE_FULL = 110, -75  # needle angles (about z) at no revs and full revs


def canvas(sort_order):
    return {"type": "Canvas", "settings": dict(CANVAS, sortOrder=sort_order)}


# ---- Race display -------------------------------------------------------------------------

def tick(i, count):
    """A dot on the rev counter's rim, on the needle's sweep (angles about z, from straight up,
    counter-clockwise)."""
    a = math.radians(NEEDLE_REST + (NEEDLE_FULL - NEEDLE_REST) * i / (count - 1))
    radius = DIAL / 2 - 12
    d = 8 if i % 2 == 0 else 5
    colour = ACCENT if i >= count - 3 else INK
    return {"name": "tick_%d" % i, "components": [
        rect(pos=(round(-math.sin(a) * radius, 1), round(math.cos(a) * radius, 1)), size=(d, d)),
        image(colour, 0, False, sprite="circle")]}


def rev_counter():
    count = 11
    ticks = [tick(i, count) for i in range(count)]
    # The needle is the outer part of a hand turning about the dial's centre: it sweeps the rim
    # and stays clear of the digits in the middle.
    inner, outer = DIAL / 2 - 44, DIAL / 2 - 16
    needle = {"name": "needle", "rotation": [0, 0, NEEDLE_REST],
              "components": [rect(size=(6, outer - inner), pivot=(0.5, -inner / (outer - inner))),
                             image(ACCENT, 3, False)]}
    readouts = [
        label("speed", "0", rect(pos=(0, 10), size=(110, 44)), 40, INK, bold=True),
        label("speed caption", "KM/H", rect(pos=(0, -18), size=(110, 20)), 14, MUTED,
              bold=True),
        label("revs", "0", rect(pos=(0, -44), size=(100, 22)), 16, ACCENT, bold=True)]
    # Right of the view, between the buttons above and the pedals of a phone below: the
    # truck and the road ahead stay clear.
    return {"name": "dial", "components": [
        rect((1, 0.5), (1, 0.5), (-DIAL / 2 - 24, 10), (DIAL, DIAL)),
        image(PANEL, 0, False, sprite="circle")],
        "children": [{"name": "rim", "components": [stretch(), image([0.17, 0.23, 0.33, 1], 0,
                                                                     False, sprite="ring")]}]
        + ticks + [needle] + readouts}


CONTROLS = {
    "desktop": [("ACCELERATE", "Up or W"), ("BRAKE, THEN REVERSE", "Down or S"),
                ("STEER", "Left / Right or A / D"), ("GAMEPAD", "left stick steers and drives")],
    "mobile": [("STEER", "turn the wheel"), ("GAS", "hold to drive"),
               ("BRAKE", "hold to slow or reverse")],
}


def controls_help():
    """The first race's card of controls, under the countdown: one for keys and a gamepad, one
    for a phone (narrow enough to leave the wheel and the pedals clear)."""
    cards = []
    for kind, lines in CONTROLS.items():
        rows = []
        for i, (what, how) in enumerate(lines):
            y = -16 - 34 * i
            rows.append(label("%s_what_%d" % (kind, i), what,
                              rect((0, 1), (0.5, 1), (20, y), (-24, 30), (0, 1)), 20, ACCENT,
                              "MiddleRight", True))
            rows.append(label("%s_how_%d" % (kind, i), how,
                              rect((0.5, 1), (1, 1), (4, y), (-24, 30), (0, 1)), 20, INK,
                              "MiddleLeft"))
        height = 34 * len(lines) + 26
        width = 560 if kind == "desktop" else 400
        cards.append(panel(kind, rect((0.5, 0), (0.5, 0), (0, 40), (width, height), (0.5, 0)),
                           PANEL, 18, rows, active=False))
    return group("controls_help", stretch(), cards,
                 extra=[{"type": "ControlsHelp", "settings": {
                     "desktop": "controls_help/desktop",
                     "mobile": "controls_help/mobile"}}])


def hud_prefab():
    standing = panel("standing", rect((0, 1), (0, 1), (24, -24), (330, 110), (0, 1)), PANEL, 20,
                     [label("position", "Position   - / -",
                            rect((0, 1), (1, 1), (22, -10), (-44, 50), (0, 1)), 30, INK,
                            "MiddleLeft", True),
                      label("lap", "Lap   - / -", rect((0, 0), (1, 0), (22, 10), (-44, 40), (0, 0)),
                            26, MUTED, "MiddleLeft", True)])
    clock = panel("clock", rect((0.5, 1), (0.5, 1), (0, -24), (330, 64), (0.5, 1)), PANEL, 20,
                  [label("racetime", "Time   0 : 0 ", stretch(), 30, INK, bold=True)])
    readouts = group("hud", stretch(), [standing, clock, rev_counter()], active=False)
    # The buttons stay up during the countdown; their bindings are set by each scene (they
    # call the scene's race manager).
    buttons = [
        button("pause_button", "II", rect((1, 1), (1, 1), (-66, -66), (92, 92)), None,
               "secondary", 34),
        button("camera_button", "CAM", rect((1, 1), (1, 1), (-172, -66), (92, 92)), None,
               "secondary", 24)]
    # Above the truck, over the sky and the gantry (a scene with a pale backdrop there sets a
    # dark colour, see COUNTDOWN_COLOUR).
    countdown = {"name": "countdown", "components": [
        rect(pos=(0, 150), size=(520, 220)),
        {"type": "Text", "settings": {"text": "", "fontSize": 150, "color": ACCENT,
                                      "alignment": "MiddleCenter", "bold": True,
                                      "wrap": False, "raycastTarget": False}},
        {"type": "Textanimtry"}]}
    # Covers the view for a moment while the player's truck is put back on the road.
    recovery_fade = {"name": "recovery_fade", "active": False, "components": [
        stretch(), image([0.02, 0.03, 0.05, 1], 0, False),
        {"type": "CanvasGroup", "settings": {"alpha": 0, "interactable": False,
                                             "blocksRaycasts": False}}]}
    return {"name": HUD, "components": [canvas(10)],
            "children": [readouts] + buttons + [countdown, controls_help(), recovery_fade]}


HUD_PATHS = {
    "speedui": HUD + "/hud/dial/speed",
    "revstext": HUD + "/hud/dial/revs",
    "tachometer": HUD + "/hud/dial/needle",
    "positionui": HUD + "/hud/standing/position",
    "lapsui": HUD + "/hud/standing/lap",
    "racetimeui": HUD + "/hud/clock/racetime",
    "hud": HUD + "/hud",
    "canvasui": HUD,
    "speedunitui": HUD + "/hud/dial/speed caption",
}


# ---- Touch controls -----------------------------------------------------------------------

def pedal(name, caption, value, pos, size, colour, caption_colour):
    return {"name": name, "components": [
        rect((1, 0), (1, 0), pos, size), image(colour, 22),
        {"type": "TouchPedal", "settings": {"axis_name": "Vertical", "value": value}}],
        "children": [
            {"name": "grip", "components": [rect((0, 0), (1, 1), (0, 0), (-28, -28)),
                                            image([0, 0, 0, 0.16], 14, False)]},
            label("caption", caption, stretch(), 24, caption_colour, bold=True)]}


def wheel():
    rim_colour = [0.95, 0.96, 0.98, 0.55]
    spokes = [{"name": "spoke_%s" % n, "components": [r, image(rim_colour, 6, False)]}
              for n, r in (("left", rect(pos=(-62, 0), size=(92, 14))),
                           ("right", rect(pos=(62, 0), size=(92, 14))),
                           ("down", rect(pos=(0, -62), size=(14, 92))))]
    return {"name": "SteeringWheel0", "components": [
        rect((0, 0), (0, 0), (190, 190), (280, 280)),
        image(rim_colour, 0, True, sprite="ring"),
        {"type": "SteeringWheel", "settings": {"wheel_name": "SteeringWheel0"}}],
        "children": spokes + [
            {"name": "hub", "components": [rect(size=(64, 64)),
                                           image([0.95, 0.96, 0.98, 0.7], 0, False,
                                                 sprite="circle")]},
            {"name": "top mark", "components": [rect(pos=(0, 126), size=(16, 24)),
                                                image(ACCENT, 4, False)]}]}


def touch_prefab():
    return {"name": TOUCH, "components": [canvas(5), {"type": "ShowOnMobile"}],
            "children": [
                wheel(),
                pedal("accelerate", "GAS", 1, (-96, 150), (150, 250), ACCENT, ACCENT_TEXT),
                pedal("brake", "BRAKE", -1, (-270, 110), (150, 170), [0.85, 0.27, 0.23, 0.9],
                      INK)]}


# ---- Cameras ------------------------------------------------------------------------------

def camera_rig_prefab():
    cam = {"name": "chase_camera", "components": [
        {"type": "Camera", "settings": {"fieldOfView": 60, "nearClip": 0.3, "farClip": 900}}]}
    return {"name": "chase_rig", "components": [
        {"type": "FollowCamera", "settings": {"distance": 11, "height": 4.2,
                                              "lookAtHeight": 1.8}}],
        "children": [{"name": "pivot", "children": [cam]}]}


def onboard_mount():
    # Stands on the player's grid slot so that, when the race manager hangs the camera on the
    # woken truck (keeping its world pose), the camera sits at ONBOARD_OFFSET in the truck.
    cam = {"name": "onboard_camera", "active": False, "position": ONBOARD_OFFSET,
           "rotation": [ONBOARD_PITCH, 0, 0],
           "components": [{"type": "Camera", "settings": {
               "fieldOfView": 64, "nearClip": 0.3, "farClip": 900}}]}
    return {"name": "onboard_mount", "components": [
        {"type": "GridPlacement", "settings": {"circuit": "Circuit", "slot": PLAYER_SLOT}}],
        "children": [cam]}


# ---- Trucks -------------------------------------------------------------------------------

def waypoint_threshold(n):
    """The circuit's recommended point-to-point threshold (tracks::WaypointThresholdFor): the
    road's half width, its run-off to the barriers and a margin, so a truck that passes a
    waypoint anywhere between the barriers, scraping one of them, still reaches it."""
    with open(os.path.join(ROOT, "content", "tracks", "race_%d.json" % n)) as f:
        track = json.load(f)
    half_width = track.get("road", {}).get("width", 12) / 2
    return half_width + track.get("barriers", {}).get("offset", 5) + RUN_OFF_MARGIN


def truck(name, prefab, slot, active, ai, n):
    target = "targets/%s target" % name
    over = {"WaypointProgressTracker": {"circuit": "Circuit/waypoints",
                                        "pointToPointThreshold": waypoint_threshold(n),
                                        "target": target}}
    if ai:
        over["CarAIControl"] = {"m_Target": target}
    else:
        over["TruckRecovery"] = {"fade": HUD + "/recovery_fade"}
    o = {"prefab": prefab, "name": name, "overrides": {"": over},
         "components": [{"type": "GridPlacement", "settings": {"circuit": "Circuit",
                                                               "slot": slot}}]}
    if not active:
        o["active"] = False
    return o


PLAYERS = ["player_truck_%d" % i for i in range(1, len(TRUCKS) + 1)]
AIS = ["ai_truck_%d" % i for i in range(1, len(AI_PREFABS) + 1)]


# ---- Scene --------------------------------------------------------------------------------

SIGNALS = ["red", "yellow", "green"]


def circuit(n):
    # The circuit is also the scenery the hand-over to the menus hides. Its declared children:
    # the waypoints (so the lap trackers can name them) and the start-light signals, which
    # light the gantry the circuit builds.
    lights = {"name": "start_lights", "components": [
        {"type": "StartLights", "settings": dict(
            {s: "Circuit/start_lights/%s signal" % s for s in SIGNALS}, circuit="Circuit")}],
        "children": [{"name": "%s signal" % s, "active": False} for s in SIGNALS]}
    return {"name": "Circuit", "components": [
        {"type": "CircuitTrack", "settings": {"track": "track:race_%d" % n, "seed": 1,
                                              "waypointSpacing": 40}}],
        "children": [{"name": "waypoints", "components": [{"type": "WaypointCircuit"}]},
                     lights]}


def game_man():
    s = {"pcars": PLAYERS, "aicars": AIS,
         "maincam": "onboard_mount/onboard_camera",
         "multycam": "chase_rig/pivot/chase_camera",
         "startdelaytime": 3,
         "trafficREDlight": "Circuit/start_lights/red signal",
         "trafficYELLOWlight": "Circuit/start_lights/yellow signal",
         "trafficGREENlight": "Circuit/start_lights/green signal",
         "level_objects": "Circuit",
         "zelk_canv": TOUCH,
         "cartiltcntl": "tilt_control"}
    s.update(HUD_PATHS)
    return {"name": "game_man", "components": [{"type": "Game_man", "settings": s}]}


def hud_instance(n):
    def bind(op):
        return {"Button": {"onClick": [binding(op, "game_man", "Game_man")]}}
    over = {"pause_button": bind("Pausebut"), "camera_button": bind("ChangeCam")}
    if n in COUNTDOWN_COLOUR:
        over["countdown"] = {"Text": {"color": COUNTDOWN_COLOUR[n]}}
    return {"prefab": "race/hud", "name": HUD, "overrides": over}


def scene(n):
    sun = {"name": "Sun", "rotation": [42, 30, 0], "components": [
        {"type": "Light", "settings": {"color": [1.0, 0.95, 0.85], "intensity": 1.05,
                                       "ambient": [0.42, 0.48, 0.58], "shadows": True,
                                       "shadowStrength": 0.55, "shadowDistance": 90}}]}
    atmosphere = {"name": "Atmosphere", "components": [
        {"type": "RenderSettings", "settings": {"fog": True}}]}
    targets = {"name": "targets",
               "children": [{"name": name + " target"} for name in PLAYERS + AIS]}
    players = [truck(name, "trucks/player_%d" % i, PLAYER_SLOT, False, False, n)
               for i, name in enumerate(PLAYERS, start=1)]
    ais = [truck(name, "trucks/ai_%d" % p, slot, True, True, n)
           for slot, (name, p) in enumerate(zip(AIS, AI_PREFABS))]
    # Tilt steering has no reader yet: the object only marks where it belongs.
    tilt = {"name": "tilt_control"}
    # The race's own music, under the engines; the pause screen's global audio pause holds it.
    music = {"name": "race_music", "components": [
        {"type": "AudioSource", "settings": {"clip": "clip:RaceMusic", "loop": True,
                                             "playOnAwake": True, "volume": 0.45}}]}
    return {"objects": [game_man(), sun, atmosphere, circuit(n), targets] + players + ais + [
        {"prefab": "race/camera_rig", "name": "chase_rig"}, onboard_mount(), hud_instance(n),
        {"prefab": "race/touch_controls", "name": TOUCH}, tilt, music]}


def write(rel, doc):
    path = os.path.join(ROOT, "content", rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def main():
    write("prefabs/race/hud.json", hud_prefab())
    write("prefabs/race/touch_controls.json", touch_prefab())
    write("prefabs/race/camera_rig.json", camera_rig_prefab())
    for n in SCENES:
        write("scenes/race_scene_%d.json" % n, scene(n))


if __name__ == "__main__":
    main()
