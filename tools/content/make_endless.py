#!/usr/bin/env python3
"""Writes content/scenes/endless.json, the endless-run mode's scene, and its prefabs under
content/prefabs/endless/ (the craft's own model, which is also the store's default skin, and
the crash explosion; the blocks, power-ups, store items and the other skins come from their
own generator modules, which this one imports and runs), and from that scene the power-up
scenarios' test scenes under tests/scenarios/scenes/ (endless_powerups.write_test_scenes).

Scene objects addressed by name (scripts and the game manager use them): "GameManager",
"LevelManager", "Player", "MenuSystem" (the canvas, holding the screens "MainMenu",
"PauseMenu", "RestartMenu", "StoreMenu", the "HUD" and the "InfoPopup"), "ScreenFade" (last
under the canvas, so it covers everything) and "SoundManager". See docs/endless.md.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import endless_audio  # noqa: E402  the sound manager and its clips
import endless_powerups  # noqa: E402  the pick-ups and their manager
import endless_store  # noqa: E402  the store's items, the craft's skins and the store screen
try:
    import endless_blocks  # the level's block templates and sections
except ImportError:
    endless_blocks = None
from ui import (ACCENT, CARD, INK, MEDAL, MUTED, PANEL, binding, button, group, image,  # noqa
                label, panel, rect, stretch, text)

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
CANVAS = "MenuSystem"
EXPLOSION = "endless/effects/explosion"
CRAFT_HEIGHT = 1.2        # the craft flies this high over the floor
HORIZON = 300             # the level's horizonDist: the fog ends there
SKY_TOP = "#1d2350"
SKY_HORIZON = "#f0936a"   # the fog takes the horizon's colour, so far rows melt into the sky
DIM = [0.02, 0.03, 0.07, 0.55]   # behind the pause card
GOLD = MEDAL["gold"]


def gm(operation):
    return binding(operation, "GameManager", "GameManager")


def resume_then(operation):
    """A pause-screen button that leaves the paused run: game time runs again first."""
    return [gm("ResumeGame"), gm(operation)]


def screen(name, children, component="MenuScreen", settings=None, active=True):
    comps = [stretch(), {"type": "CanvasGroup"},
             {"type": component, "settings": settings or {}}]
    return {"name": name, "active": active, "components": comps, "children": children}


def screen_path(screen_name, child):
    return "%s/%s/%s" % (CANVAS, screen_name, child)


def caption(name, value, r, size=22, color=MUTED):
    return label(name, value, r, size, color, bold=True)


# ---- Screens ------------------------------------------------------------------------------

def main_menu():
    r = lambda y, h=72: rect((0, 0.5), (0, 0.5), (240, y), (340, h))  # noqa: E731
    career = button("CareerButton", "CAREER", r(-132, 60), None, "secondary", 24,
                    bindings=[binding("SwitchScene", screen_path("MainMenu", "CareerButton"),
                                      "SceneLoader", "menu")])
    career["components"].append({"type": "SceneLoader"})
    children = [
        label("Title", "SKY RUNNER", rect((0, 1), (0, 1), (370, -112), (680, 96)), 72, INK,
              "MiddleLeft", True),
        label("Subtitle", "ENDLESS RUN  ·  DODGE  ·  BEAT YOUR BEST",
              rect((0, 1), (0, 1), (370, -176), (680, 40)), 22, ACCENT, "MiddleLeft", True),
        button("PlayButton", "PLAY", r(44, 84), None, "primary", 34, bindings=[gm("OnStartGamePressed")]),
        button("StoreButton", "STORE", r(-50, 60), None, "secondary", 24,
               bindings=[gm("OnShowStorePressed")]),
        career,
        label("Controls", "STEER  ← →  OR  A D     ·     PAUSE  SPACE",
              rect((0, 0), (0, 0), (370, 54), (680, 36)), 18, MUTED, "MiddleLeft", True),
    ]
    return screen("MainMenu", children, settings={
        "defaultUIItem": screen_path("MainMenu", "PlayButton"),
        "backButton": screen_path("MainMenu", "CareerButton")})


def pause_menu():
    card = panel("Card", rect(pos=(0, -40), size=(520, 400)), CARD, 22, [
        label("Header", "PAUSED", rect((0.5, 1), (0.5, 1), (0, -64), (440, 70)), 48, INK, bold=True),
        button("ResumeButton", "RESUME", rect(pos=(0, 34), size=(360, 72)), None, "primary", 30,
               bindings=[gm("ResumeGame")]),
        button("RestartButton", "RESTART", rect(pos=(0, -54), size=(360, 60)), None,
               "secondary", 24, bindings=resume_then("OnStartGamePressed")),
        button("MenuButton", "MAIN MENU", rect(pos=(0, -130), size=(360, 60)), None,
               "secondary", 24, bindings=resume_then("OnShowMainMenu")),
    ])
    return screen("PauseMenu", [panel("Dim", stretch(), DIM), card], settings={
        "defaultUIItem": screen_path("PauseMenu", "Card/ResumeButton"),
        "backButton": screen_path("PauseMenu", "Card/ResumeButton")})


def restart_menu():
    normal = group("NormalScreen", rect(pos=(0, 130), size=(560, 200)), [
        label("Header", "CRASHED", rect((0.5, 1), (0.5, 1), (0, -30), (520, 60)), 44, INK, bold=True),
        caption("DistanceCaption", "DISTANCE", rect(pos=(-130, 0), size=(240, 30))),
        label("DistanceMeters", "0m", rect(pos=(-130, -46), size=(240, 64)), 52, INK, bold=True),
        caption("RecordCaption", "BEST", rect(pos=(130, 0), size=(240, 30))),
        label("RecordMeters", "0m", rect(pos=(130, -46), size=(240, 64)), 52, MUTED, bold=True),
    ], extra=[{"type": "CanvasGroup"}])
    fresh = group("NewRecordScreen", rect(pos=(0, 130), size=(560, 200)), [
        label("Header", "NEW RECORD!", rect((0.5, 1), (0.5, 1), (0, -30), (520, 60)), 44, GOLD,
              bold=True),
        label("NewRecordMeters", "0m", rect(pos=(0, -34), size=(400, 84)), 72, INK, bold=True),
    ], extra=[{"type": "CanvasGroup", "settings": {"alpha": 0}}])
    credits = [
        caption("CreditCaption", "CREDITS", rect(pos=(-70, -36), size=(160, 30))),
        label("CreditScore", "+0", rect(pos=(70, -36), size=(200, 44)), 36, ACCENT, bold=True),
    ]
    buttons = [
        button("AgainButton", "PLAY AGAIN", rect(pos=(0, -112), size=(300, 72)), None,
               "primary", 28, bindings=[gm("OnStartGamePressed")]),
        button("StoreButton", "STORE", rect(pos=(-120, -196), size=(220, 56)), None,
               "secondary", 22, bindings=[gm("OnShowStorePressed")]),
        button("MenuButton", "MAIN MENU", rect(pos=(120, -196), size=(220, 56)), None,
               "secondary", 22, bindings=[gm("OnShowMainMenu")]),
    ]
    card = panel("Card", rect(pos=(0, 0), size=(620, 540)), CARD, 22, [])
    return screen("RestartMenu", [card, normal, fresh] + credits + buttons, "RestartMenu",
                  settings={"defaultUIItem": screen_path("RestartMenu", "AgainButton"),
                            "backButton": screen_path("RestartMenu", "MenuButton")})


def hud():
    board = panel("Board", rect((0, 1), (0, 1), (170, -78), (300, 128)), [0.05, 0.07, 0.13, 0.6], 18)
    return {"name": "HUD", "components": [stretch(), {"type": "CanvasGroup"}, {"type": "HUD"}],
            "children": [
                board,
                caption("DistanceCaption", "DISTANCE", rect((0, 1), (0, 1), (110, -34), (180, 26)), 18),
                label("DistanceMeters", "0m", rect((0, 1), (0, 1), (170, -72), (280, 56)), 48, INK,
                      bold=True),
                caption("RecordCaption", "BEST", rect((0, 1), (0, 1), (84, -116), (120, 26)), 18),
                label("RecordMeters", "0m", rect((0, 1), (0, 1), (200, -116), (180, 30)), 24,
                      GOLD, bold=True),
                button("PauseButton", "II", rect((1, 1), (1, 1), (-64, -64), (84, 84)), None,
                       "secondary", 34, bindings=[gm("PauseGame")]),
            ]}


def info_popup():
    return {"name": "InfoPopup", "components": [
        rect((0.5, 1), (0.5, 1), (0, -150), (560, 86)), image(PANEL, 20, False),
        {"type": "CanvasGroup", "settings": {"blocksRaycasts": False}}, {"type": "InfoPopup"}],
        "children": [
            label("Message", "", rect((0, 1), (1, 1), (0, -32), (-24, 48)), 30, INK, bold=True),
            {"name": "Countdown", "components": [
                rect((0, 0), (1, 0), (0, 18), (-48, 12)), {"type": "CanvasGroup"}],
             "children": [
                 {"name": "Frame", "components": [stretch(), image([0, 0, 0, 0.45], 6, False)]},
                 {"name": "Progress", "components": [
                     rect((0, 0), (1, 1), (0, 0), (0, 0), (0, 0.5)), image(ACCENT, 6, False)]}]}]}


def screen_fade():
    return {"name": "ScreenFade", "components": [
        stretch(), image("#05070d"), {"type": "CanvasGroup", "settings": {"alpha": 1}}]}


def canvas():
    return {"name": CANVAS, "components": [
        {"type": "Canvas", "settings": {"scaleMode": "ScaleWithScreenSize",
                                        "referenceResolution": [1280, 720],
                                        "matchWidthOrHeight": 0.5, "sortOrder": 10}},
        {"type": "MenuSystem"}],
        "children": [hud(), info_popup(), main_menu(), pause_menu(), restart_menu(),
                     endless_store.store_menu(CANVAS), screen_fade()]}


# ---- The craft and its explosion ----------------------------------------------------------

def part(name, mesh, pos, scale, color, rot=(0, 0, 0), unlit=False, shadows=True):
    s = {"mesh": "mesh:" + mesh, "color": color, "vertexColors": False}
    if unlit:
        s["unlit"] = True
    if not shadows:
        s["castShadows"] = False
    return {"name": name, "position": list(pos), "rotation": list(rot), "scale": list(scale),
            "components": [{"type": "MeshRenderer", "settings": s}]}


def craft_model():
    """A low-poly arrow of a craft, about 3 m long, nose along +z; the craft rolls it."""
    hull, trim, glass, glow = "#e9edf5", "#ff8a1f", "#2a3d66", "#7fe9ff"
    return {"name": "arrow", "children": [
        part("nose", "cone@6", (0, 0, 1.05), (0.55, 1.3, 0.38), hull, rot=(90, 0, 0)),
        part("body", "box", (0, 0, -0.25), (0.8, 0.38, 1.5), hull),
        part("canopy", "sphere@10", (0, 0.25, 0.2), (0.42, 0.28, 0.9), glass),
        part("wing_l", "box", (-0.95, -0.05, -0.45), (1.3, 0.08, 0.9), trim, rot=(0, -18, -6)),
        part("wing_r", "box", (0.95, -0.05, -0.45), (1.3, 0.08, 0.9), trim, rot=(0, 18, 6)),
        part("fin", "box", (0, 0.38, -0.75), (0.08, 0.5, 0.6), trim, rot=(-20, 0, 0)),
        part("engine_l", "cylinder@10", (-0.32, 0, -1.05), (0.24, 0.3, 0.24), "#59627a",
             rot=(90, 0, 0)),
        part("engine_r", "cylinder@10", (0.32, 0, -1.05), (0.24, 0.3, 0.24), "#59627a",
             rot=(90, 0, 0)),
        part("glow_l", "sphere@8", (-0.32, 0, -1.36), (0.2, 0.2, 0.12), glow, unlit=True,
             shadows=False),
        part("glow_r", "sphere@8", (0.32, 0, -1.36), (0.2, 0.2, 0.12), glow, unlit=True,
             shadows=False),
    ]}


def particles(name, settings):
    base = {"playOnAwake": True, "looping": False, "duration": 0.1, "emissionRate": 0}
    base.update(settings)
    return {"name": name, "components": [{"type": "ParticleSystem", "settings": base}]}


def explosion():
    """A flash, a fireball, sparks and a smoke cloud; the craft destroys it 2 s after the crash."""
    return {"name": "explosion", "children": [
        particles("flash", {"burst": 3, "lifetime": 0.3, "lifetimeSpread": 0, "speed": 0.5,
                            "spreadAngle": 180, "startSize": 7, "endSize": 13,
                            "startColor": [1, 0.95, 0.75, 1], "endColor": [1, 0.6, 0.2, 0],
                            "drag": 0, "additive": True, "maxParticles": 4}),
        particles("fire", {"burst": 90, "lifetime": 1.0, "speed": 11, "spreadAngle": 180,
                           "radius": 0.8, "startSize": 2.4, "endSize": 6,
                           "startColor": [1, 0.82, 0.35, 1], "endColor": [1, 0.22, 0.04, 0],
                           "drag": 2.5, "additive": True, "maxParticles": 100}),
        particles("sparks", {"burst": 70, "lifetime": 1.1, "speed": 26, "spreadAngle": 180,
                             "startSize": 0.45, "endSize": 0.12,
                             "startColor": [1, 0.95, 0.6, 1], "endColor": [1, 0.5, 0.1, 0],
                             "gravity": 1, "drag": 1, "additive": True, "maxParticles": 80}),
        particles("smoke", {"burst": 24, "lifetime": 1.8, "speed": 3.5, "spreadAngle": 70,
                            "radius": 0.8, "startSize": 1.5, "endSize": 6.5,
                            "startColor": [0.14, 0.12, 0.16, 0.55], "endColor": [0.3, 0.3, 0.34, 0],
                            "gravity": -0.15, "drag": 0.8, "maxParticles": 32}),
    ]}


# ---- A plain level, while the block templates are not there -------------------------------

PLAIN = "endless/plain_floor"
GATE = "endless/plain_gate"


def plain_block(name, walls):
    tiles = [part("tile", "box", (0, -0.1, 0), (63.6, 0.2, 63.6), "#2b3350")]
    for i, (x, width) in enumerate(walls):
        tiles.append({"name": "wall_%d" % i, "position": [x, 3, 0], "components": [
            {"type": "BoxCollider", "settings": {"size": [width, 6, 3], "queryOnly": True}}],
            "children": [part("look", "box", (0, 0, 0), (width, 6, 3), "#e8ecf4")]})
    return {"name": name, "children": tiles}


def plain_level():
    """Section 0 a bare floor behind the menus; a clear start; then walls with one gap."""
    return {"name": "LevelManager", "components": [
        {"type": "LevelManager", "settings": {"startSectionIndex": 1, "horizonDist": HORIZON}}],
        "children": [
            {"name": "Backdrop", "components": [{"type": "ConstantSection", "settings": {
                "block": "prefab:" + PLAIN, "isInfinite": True}}]},
            {"name": "Start", "components": [{"type": "ConstantSection", "settings": {
                "block": "prefab:" + PLAIN, "length": 5}}]},
            {"name": "Walls", "components": [{"type": "RandomSection", "settings": {
                "blocks": ["prefab:" + GATE, "prefab:" + PLAIN], "length": 10}}]}]}


# ---- The scene ----------------------------------------------------------------------------

def world():
    player = {"name": "Player", "position": [0, CRAFT_HEIGHT, 0], "components": [
        {"type": "PlayerControl", "settings": {
            "collisionParticles": "prefab:" + EXPLOSION,
            "defaultShipTemplate": "prefab:" + endless_store.DEFAULT_CRAFT_MODEL}}]}
    camera = {"name": "Main Camera", "position": [0, CRAFT_HEIGHT + 2.6, -7.2],
              "rotation": [11, 0, 0], "components": [
                  {"type": "Camera", "settings": {"fieldOfView": 62, "nearClip": 0.3,
                                                  "farClip": HORIZON + 100}},
                  {"type": "MotionBlurEffect", "settings": {"strength": 0.025, "samples": 8}},
                  {"type": "BlurEffect", "settings": {"radius": 2.5, "passes": 2}},
                  {"type": "Antialiasing", "settings": {"mode": "FXAA"}}]}
    sun = {"name": "Sun", "rotation": [28, -35, 0], "components": [
        {"type": "Light", "settings": {"color": "#ffe2c4", "intensity": 1.05,
                                       "ambient": "#56608a", "shadowDistance": 90}}]}
    environment = {"name": "Environment", "components": [
        {"type": "RenderSettings", "settings": {
            "fog": True, "fogColor": SKY_HORIZON, "fogStart": 90, "fogEnd": HORIZON,
            "skyTop": SKY_TOP, "skyHorizon": SKY_HORIZON, "skyBottom": SKY_HORIZON}}]}
    world = [player, camera, sun, environment]
    if hasattr(endless_store, "skin_preview"):
        # Left of the store's entries, above its "YOUR CRAFT" caption, as the camera sees it.
        world.append(endless_store.skin_preview((-5.6, 1.4, 0.5), CANVAS))
    return world


def scene():
    manager = {"name": "GameManager", "components": [{"type": "GameManager"}]}
    level = endless_blocks.level_manager() if endless_blocks else plain_level()
    return {"objects": [manager, endless_audio.sound_manager(), endless_powerups.manager(),
                        level] + world() + [canvas()]}


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def main():
    prefabs = os.path.join(ROOT, "content", "prefabs")
    write(os.path.join(prefabs, endless_store.DEFAULT_CRAFT_MODEL + ".json"), craft_model())
    write(os.path.join(prefabs, EXPLOSION + ".json"), explosion())
    endless_store.write_prefabs()
    if endless_blocks:
        endless_blocks.write_prefabs()
    else:
        write(os.path.join(prefabs, PLAIN + ".json"), plain_block("plain_floor", []))
        write(os.path.join(prefabs, GATE + ".json"),
              plain_block("plain_gate", [(-20, 24), (20, 24)]))
    # After the blocks: the power-ups' test lanes copy the calm block as written.
    endless_powerups.write_prefabs()
    shipped = scene()
    write(os.path.join(ROOT, "content", "scenes", "endless.json"), shipped)
    endless_powerups.write_test_scenes(shipped)


if __name__ == "__main__":
    main()
