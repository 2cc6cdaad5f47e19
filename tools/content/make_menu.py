#!/usr/bin/env python3
"""Writes content/scenes/menu.json: the menu scene the game opens with.

"menuman" carries the menu controller, the background music, the garage camera ("camtruck")
and the 3D stand it looks at (far from any race circuit); "AdmobMan" the advert manager;
"menucanvas" every menu panel. Run it after changing the catalogue or the layout.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from catalogue import TRUCKS, races  # noqa: E402
from ui import (ACCENT, CARD, INK, LOCK_BAND, LOCK_DIM, MEDAL, MUTED, PANEL, SLOT,  # noqa
                binding, button, group, image, label, panel, rect, stretch, text)

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
STAGE = [4000.0, 0.0, 4000.0]  # the garage stand, out of sight of every circuit
CAMERA = [11.0, 4.6, -11.5]    # the garage camera, from the stand's centre
RACE_CARD = (760, 400)         # a race panel: details, medal times, the lock band below
TREES = [(-14.8, 22.7, 3.2), (-6.4, 21, 3.8), (-22, 17, 2.6), (4, 24, 3)]  # x, z, scale


def card(name, size, children, pos=(0, 0), active=True, color=CARD):
    return panel(name, rect(size=size, pos=pos), color, 22, children, active)


def header(caption):
    # Left-aligned right of the back button; the money and XP pills own the top-right corner.
    return label("header", caption, rect((0, 1), (0, 1), (220, -50), (440, 60), (0, 0.5)), 36,
                 INK, "MiddleLeft", True)


def back_button(op="Backtomainmenubut"):
    return button("back", "BACK", rect((0, 1), (0, 1), (110, -50), (160, 54)), op, "secondary")


# ---- Panels -------------------------------------------------------------------------------

def main_menu():
    col = []
    entries = [("race_button", "RACE", "LetsRacebut", "primary"),
               ("garage_button", "GARAGE", "Garagebut", "secondary"),
               ("settings_button", "SETTINGS", "Settingbut", "secondary")]
    for i, (name, cap, op, style) in enumerate(entries):
        col.append(button(name, cap, rect((0, 0.5), (0, 0.5), (230, 40 - i * 84), (320, 68)),
                          op, style, 28))
    # The endless-run mode is a game of its own: the button switches scenes through the
    # engine's scene loader, and nothing of the career survives the switch.
    endless = button("endless_button", "ENDLESS RUN",
                     rect((0, 0.5), (0, 0.5), (230, 40 - len(entries) * 84), (320, 68)), None,
                     "secondary", 28,
                     bindings=[binding("SwitchScene", "menucanvas/mainmenu_panel/endless_button",
                                       "SceneLoader", "endless")])
    endless["components"].append({"type": "SceneLoader"})
    col.append(endless)
    small = [("rate_button", "RATE", "Ratebut"), ("privacy_button", "PRIVACY", "Privacypolicy"),
             ("quit_button", "QUIT", None)]
    for i, (name, cap, op) in enumerate(small):
        if op is None:
            # Quit asks first: the same swap the back key makes.
            b = button(name, cap, rect((0, 0), (0, 0), (120 + i * 170, 60), (150, 50)),
                       None, "secondary", 20,
                       bindings=[binding("Switch", "menucanvas/mainmenu_panel/quit_button",
                                         "ScreenSwitch")])
            b["components"].append({"type": "ScreenSwitch", "settings": {
                "show": ["menucanvas/quit_panel"], "hide": ["menucanvas/mainmenu_panel"]}})
        else:
            b = button(name, cap, rect((0, 0), (0, 0), (120 + i * 170, 60), (150, 50)), op,
                       "secondary", 20)
        col.append(b)
    title = [label("title", "TRUCK RACE", rect((0, 1), (0, 1), (330, -110), (600, 90)), 64,
                   INK, "MiddleLeft", True),
             label("subtitle", "CAREER  ·  20 RACES  ·  6 TRUCKS",
                   rect((0, 1), (0, 1), (330, -170), (600, 40)), 22, ACCENT, "MiddleLeft", True)]
    return group("mainmenu_panel", stretch(), title + col)


def race_panel(r):
    n = r["raceid"]
    medals = []
    for i, m in enumerate(["bronze", "silver", "gold", "platinum"]):
        medals.append(label(m + " Text", "", rect((1, 1), (1, 1), (-170, -70 - i * 62), (300, 50)),
                            24, MEDAL[m], "MiddleLeft", True))
    info = [label("racenum Text", "", rect((0, 1), (0, 1), (170, -40), (300, 60)), 40, INK,
                  "MiddleLeft", True),
            label("laps Text", "", rect((0, 1), (0, 1), (170, -100), (300, 36)), 22, MUTED,
                  "MiddleLeft"),
            label("difficulty Text", "", rect((0, 1), (0, 1), (170, -140), (300, 36)), 22, MUTED,
                  "MiddleLeft"),
            label("besttime Text", "", rect((0, 1), (0, 1), (170, -180), (300, 36)), 22, INK,
                  "MiddleLeft"),
            label("medal Text", "", rect((0, 1), (0, 1), (170, -220), (300, 36)), 22, ACCENT,
                  "MiddleLeft", True)]
    lock = panel("unlock Image", stretch(), LOCK_DIM, 22, [
        {"name": "lock band", "components": [rect((0, 0), (1, 0), (0, 50), (-40, 76)),
                                             image(LOCK_BAND, 18, False)]},
        {"name": "lock shackle", "components": [rect((0, 0), (0, 0), (74, 62), (34, 34)),
                                                image(ACCENT, 0, False, sprite="ring")]},
        {"name": "lock body", "components": [rect((0, 0), (0, 0), (74, 42), (42, 30)),
                                             image(ACCENT, 6, False)]},
        label("unlockxp Text", "", rect((0, 0), (1, 0), (40, 50), (-160, 60)), 26, INK,
              "MiddleLeft", True)])
    settings = {k: r[k] for k in ("raceid", "laps", "bronze", "silver", "gold", "platinum",
                                  "difficulty", "unlockxp")}
    return {"name": "race_panel_%d" % n, "components": [
        rect(size=RACE_CARD), image(CARD, 22),
        {"type": "RaceObjectives", "settings": settings}],
        "children": [group("objectivebg Image", rect((0, 0), (0.5, 1), (0, 0), (0, 0)), info)]
        + medals + [lock]}


def circuit_panel(race_list):
    panels = [race_panel(r) for r in race_list]
    children = [
        header("SELECT RACE"),
        back_button(),
        # The start button comes before the panels it depends on.
        button("startrace", "START RACE", rect((0.5, 0), (0.5, 0), (0, 70), (320, 70)),
               "StartRacebut", "primary", 30),
        button("prev_race", "<", rect(pos=(-450, -10), size=(80, 120)), "ChangeRacePrev",
               "secondary", 40),
        button("next_race", ">", rect(pos=(450, -10), size=(80, 120)), "ChangeRaceNext",
               "secondary", 40),
        group("races", rect(pos=(0, -10), size=RACE_CARD), panels),
    ]
    return group("circuit_panel", stretch(), children, active=False)


def truck_panel(i, t):
    acc, top, brake, handling = t["levels"]
    rows = ["truckno_text", "accelaration Text", "topspeed Text", "brake Text", "handling Text",
            "price Text", "available Text", "selected Text"]
    kids = []
    for k, name in enumerate(rows):
        big = name in ("truckno_text", "available Text")
        colour = ACCENT if name in ("available Text", "selected Text") else (
            INK if big else MUTED)
        kids.append(label(name, "", rect((0, 1), (1, 1), (0, -40 - k * 48), (-40, 44)),
                          30 if big else 22, colour, "MiddleLeft", big))
    kids.insert(1, label("truck name", t["name"].upper(),
                         rect((0, 1), (1, 1), (0, -40), (-40, 44)), 22, MUTED, "MiddleRight",
                         True))
    return {"name": "truck_panel_%d" % i, "components": [
        rect(size=(440, 420)), image(CARD, 22),
        {"type": "Truck_config", "settings": {
            "truckid": i, "t_accelaration": acc, "t_topspeed": top, "t_brake": brake,
            "t_handling": handling, "t_price": t["price"], "t_available": t["owned"],
            "t_selected": i == 1}}], "children": kids}


def garage_panel():
    panels = [truck_panel(i, t) for i, t in enumerate(TRUCKS, start=1)]
    children = [
        header("GARAGE"),
        back_button(),
        group("trucks", rect((0, 0.5), (0, 0.5), (300, 0), (440, 420)), panels),
        button("prev_truck", "<", rect((0, 0.5), (0, 0.5), (48, 0), (56, 110)),
               "ChangeTruckPrev", "secondary", 36),
        button("next_truck", ">", rect((0, 0.5), (0, 0.5), (552, 0), (56, 110)),
               "ChangeTruckNext", "secondary", 36),
        button("buy", "BUY", rect((0, 0), (0, 0), (190, 60), (210, 64)), "TruckBuybut",
               "primary", 28),
        button("select", "SELECT", rect((0, 0), (0, 0), (410, 60), (210, 64)), "TruckSelectbut",
               "secondary", 28),
        button("garage_race", "RACE", rect((1, 0), (1, 0), (-140, 60), (220, 64)), "LetsRacebut",
               "primary", 28),
    ]
    return group("garage_panel", stretch(), children, active=False)


def toggle(name, caption, pos, on, op, component="Menuman", target="menuman"):
    return {"name": name, "components": [
        rect(pos=pos, size=(200, 56)), image([0.18, 0.24, 0.34, 1], 14),
        {"type": "Toggle", "settings": {"isOn": on, "graphic": "menucanvas/settingmenu_panel/card/"
                                        + name + "/check",
                                        "onValueChanged": [binding(op, target, component)]}}],
        "children": [
            {"name": "box", "components": [rect((0, 0), (0, 1), (28, 0), (40, -16)),
                                           image(SLOT, 10, False)]},
            {"name": "check", "components": [rect((0, 0), (0, 1), (28, 0), (28, -28)),
                                             image(ACCENT, 7, False)]},
            label("label", caption, rect((0, 0), (1, 1), (24, 0), (-48, 0)), 24, INK,
                  "MiddleCenter", True)]}


def settings_panel():
    slider = {"name": "volume", "components": [
        rect(pos=(0, 170), size=(420, 36)), image([0.18, 0.24, 0.34, 1], 18),
        {"type": "Slider", "settings": {
            "minValue": 0, "maxValue": 1, "value": 1,
            "fillRect": "menucanvas/settingmenu_panel/card/volume/fill",
            "handleRect": "menucanvas/settingmenu_panel/card/volume/handle",
            "onValueChanged": [binding("SoundSlider")]}}],
        "children": [
            {"name": "fill", "components": [rect((0, 0), (1, 1), (0, 0), (0, 0)),
                                            image(ACCENT, 18, False)]},
            {"name": "handle", "components": [rect(size=(44, 44)),
                                              image(INK, 0, False, sprite="circle")]}]}
    card_path = "menucanvas/settingmenu_panel/card"
    quality = ("GraphicsQuality", card_path)
    frame_rate = ("FrameRateSetting", card_path)
    body = [
        label("title", "SETTINGS", rect((0.5, 1), (0.5, 1), (0, -45), (500, 60)), 34, INK,
              bold=True),
        label("volume caption", "SOUND VOLUME", rect(pos=(0, 215), size=(420, 36)), 22, MUTED),
        slider,
        label("unit caption", "SPEED UNIT", rect(pos=(0, 110), size=(420, 36)), 22, MUTED),
        toggle("km toggle", "KM/H", (-110, 55), True, "SpeedometerkmToggle"),
        toggle("mile toggle", "MPH", (110, 55), False, "SpeedometermileToggle"),
        label("quality caption", "GRAPHICS", rect(pos=(0, -5), size=(420, 36)), 22, MUTED),
        toggle("high quality toggle", "HIGH", (-110, -60), True, "Highchosen", *quality),
        toggle("low quality toggle", "LOW", (110, -60), False, "Lowchosen", *quality),
        label("frame rate caption", "FRAME RATE", rect(pos=(0, -120), size=(420, 36)), 22,
              MUTED),
        toggle("60 fps toggle", "60 FPS", (-110, -175), True, "Sixtychosen", *frame_rate),
        toggle("unlimited fps toggle", "UNLIMITED", (110, -175), False, "Unlimitedchosen",
               *frame_rate),
        button("settings_back", "BACK", rect((0.5, 0), (0.5, 0), (0, 50), (220, 60)), "Backbut",
               "secondary", 26),
    ]
    settings_card = card("card", (600, 660), body)
    settings_card["components"].append({"type": "GraphicsQuality", "settings": {
        "highToggle": card_path + "/high quality toggle",
        "lowToggle": card_path + "/low quality toggle"}})
    settings_card["components"].append({"type": "FrameRateSetting", "settings": {
        "sixtyToggle": card_path + "/60 fps toggle",
        "unlimitedToggle": card_path + "/unlimited fps toggle"}})
    return panel("settingmenu_panel", stretch(), [0, 0, 0, 0.35], 0, [settings_card],
                 active=False)


def quit_panel():
    body = [label("question", "QUIT THE GAME?", rect(pos=(0, 55), size=(480, 60)), 34, INK,
                  bold=True),
            button("yes", "YES", rect(pos=(-110, -50), size=(180, 64)), "QuitYesbut", "danger", 28),
            button("no", "NO", rect(pos=(110, -50), size=(180, 64)), "QuitNobut", "secondary", 28)]
    return panel("quit_panel", stretch(), [0, 0, 0, 0.5], 0, [card("card", (560, 280), body)],
                 active=False)


def pause_panel():
    names = ["pause_positionui", "pause_racetimeui", "pause_besttimeui", "pause_bronzeui",
             "pause_silverui", "pause_goldui", "pause_platinumui"]
    colours = [INK, INK, INK, MEDAL["bronze"], MEDAL["silver"], MEDAL["gold"], MEDAL["platinum"]]
    rows = [label(n, "", rect((0.5, 1), (0.5, 1), (0, -120 - i * 44), (560, 40)), 24, c,
                  "MiddleCenter", i < 3) for i, (n, c) in enumerate(zip(names, colours))]
    body = [label("title", "PAUSED", rect((0.5, 1), (0.5, 1), (0, -55), (500, 60)), 40, INK,
                  bold=True)] + rows + [
        button("resume", "RESUME", rect((0.5, 0), (0.5, 0), (-210, 60), (190, 62)), "Resumebut",
               "primary", 24),
        button("restart", "RESTART", rect((0.5, 0), (0.5, 0), (0, 60), (190, 62)),
               "Restartracebut", "secondary", 24),
        button("pause_settings", "SETTINGS", rect((0.5, 0), (0.5, 0), (210, 60), (190, 62)),
               "Settingbut", "secondary", 24),
        button("pause_menu", "MAIN MENU", rect((0.5, 1), (0.5, 1), (0, 40), (220, 56)),
               "Backtomainmenubut", "secondary", 22)]
    body[-1]["components"][0] = rect((1, 1), (1, 1), (-130, -50), (200, 50))
    return group("pausemenu_panel", stretch(), [card("card", (700, 560), body)], active=False)


def gameover_panel():
    rows = [("money_earnedui", INK), ("race_timeui", INK), ("best_timeui", INK),
            ("medal_earnedui", ACCENT), ("driverxp_earneduiui", INK)]
    body = [label("racewinorlooseui", "", rect((0.5, 1), (0.5, 1), (0, -60), (640, 70)), 40,
                  INK, bold=True)]
    body += [label(n, "", rect((0.5, 1), (0.5, 1), (0, -140 - i * 48), (600, 44)), 26, c,
                   "MiddleCenter", n == "medal_earnedui") for i, (n, c) in enumerate(rows)]
    body += [
        button("double_up", "DOUBLE UP", rect((0.5, 0), (0.5, 0), (0, 150), (300, 62)),
               "DoubleupMoney", "primary", 26),
        button("go_restart", "RESTART", rect((0.5, 0), (0.5, 0), (-240, 60), (150, 58)),
               "Restartracebut", "secondary", 22),
        button("go_races", "RACES", rect((0.5, 0), (0.5, 0), (-80, 60), (150, 58)),
               "LetsRacebut", "secondary", 22),
        button("go_garage", "GARAGE", rect((0.5, 0), (0.5, 0), (80, 60), (150, 58)),
               "Garagebut", "secondary", 22),
        button("go_menu", "MENU", rect((0.5, 0), (0.5, 0), (240, 60), (150, 58)),
               "Backtomainmenubut", "secondary", 22)]
    return group("gameover_panel", stretch(), [card("card", (720, 560), body)], active=False)


def doublemoney_panel():
    # Menuman writes the offer into the panel's child "double text": it sits beside the card,
    # over it (both centred on the panel, so the card's coordinates hold for it too).
    offer = label("double text", "", rect(pos=(0, 50), size=(520, 100)), 28, INK, bold=True)
    # WATCH: the menu's own handler first, then the rewarded video that pays the reward.
    body = [button("watch", "WATCH", rect(pos=(-110, -60), size=(190, 62)), None, "primary", 26,
                   bindings=[binding("Watch_Videobut"),
                             binding("Playvideo", "AdmobMan", "VideoReward")]),
            button("later", "LATER", rect(pos=(110, -60), size=(190, 62)), "Watchlater_Videobut",
                   "secondary", 26)]
    return panel("doublemoney_panel", stretch(), [0, 0, 0, 0.55], 0,
                 [card("card", (600, 300), body), offer], active=False)


def loading_panel():
    bar = {"name": "bar", "components": [rect((0.5, 0), (0.5, 0), (0, 120), (640, 26)),
                                         image([0.16, 0.21, 0.3, 1], 13)],
           "children": [{"name": "loading_bar image", "components": [
               stretch(), image(ACCENT, 13, False, fill=0)]}]}
    return panel("loadingui", stretch(), [0.05, 0.07, 0.11, 1], 0, [
        label("title", "TRUCK RACE", rect(pos=(0, 90), size=(800, 100)), 64, INK, bold=True),
        label("loading", "LOADING", rect((0.5, 0), (0.5, 0), (0, 180), (600, 60)), 36, INK,
              bold=True),
        label("tip", "Brake before the corner, not in it.",
              rect((0.5, 0), (0.5, 0), (0, 70), (800, 40)), 22, MUTED), bar], active=False)


def money_label(name, pos, pivot_x):
    return {"name": name, "active": False, "components": [
        rect((pivot_x, 1), (pivot_x, 1), pos, (280, 48)), image([0.06, 0.09, 0.14, 0.85], 24)],
        "children": [label("value", "", stretch(), 22, INK, bold=True)]}


def canvas(race_list):
    panels = [
        panel("menu_bg", stretch(), [0.03, 0.05, 0.09, 0.74], 0),
        main_menu(), circuit_panel(race_list), garage_panel(), settings_panel(), pause_panel(),
        gameover_panel(), quit_panel(), doublemoney_panel(), loading_panel(),
        money_label("totalmoneyui", (-170, -40), 1), money_label("totaldriverxpui", (170, -40), 0)]
    panels[-2]["components"][0] = rect((1, 1), (1, 1), (-150, -50), (250, 48))
    panels[-1]["components"][0] = rect((1, 1), (1, 1), (-412, -50), (250, 48))
    for p in panels:
        if p["name"] == "menu_bg":
            p["active"] = False
    # Above the race screens (the HUD and the touch controls, sort orders up to 10): the pause
    # and game-over screens open over a race.
    return {"name": "menucanvas", "components": [
        {"type": "Canvas", "settings": {"scaleMode": "ScaleWithScreenSize",
                                        "referenceResolution": [1280, 720],
                                        "matchWidthOrHeight": 0.5, "sortOrder": 50}}],
        "children": panels}


# ---- The 3D stand -------------------------------------------------------------------------

def mesh(name, kind, pos, scale, color, rot=(0, 0, 0), vertex=False, shadows=True):
    s = {"mesh": "mesh:" + kind, "color": color, "vertexColors": vertex}
    if not shadows:
        s["castShadows"] = False
    return {"name": name, "position": list(pos), "rotation": list(rot), "scale": list(scale),
            "components": [{"type": "MeshRenderer", "settings": s}]}


def stage():
    models = [{"prefab": "trucks/model_%d" % i, "name": "truck_%d" % i, "active": i == 1}
              for i in range(1, len(TRUCKS) + 1)]
    scenery = [mesh("floor", "cylinder@48", (0, -0.1, 0), (60, 0.2, 60), "#3a4350"),
               mesh("turntable base", "cylinder@40", (0, 0.05, 0), (12, 0.3, 12), "#222830"),
               mesh("ring", "cylinder@40", (0, 0.02, 0), (13, 0.1, 13), "#ff8a1f", shadows=False)]
    # Trees stand behind the stand, right of the view's centre: the left side, where the title
    # and the buttons are, keeps a plain sky and floor.
    for i, (x, z, s) in enumerate(TREES):
        scenery.append(mesh("pine_%d" % i, "tree_pine", (x, 0, z), (s, s, s), [1, 1, 1, 1],
                            vertex=True))
    for i, (x, z, s) in enumerate([(-12, 8, 2.0), (14, 10, 1.6), (6, -14, 2.4)]):
        scenery.append(mesh("rock_%d" % i, "rock@%d" % (i + 3), (x, 0, z), (s, s, s),
                            [1, 1, 1, 1], vertex=True))
    turntable = {"name": "turntable", "position": [0, 0.2, 0], "rotation": [0, 200, 0],
                 "children": models}
    # Looking left of the stand puts the truck right of the menu buttons and the garage card.
    camera = {"name": "camtruck", "position": CAMERA, "rotation": [12, -58, 0],
              "components": [{"type": "Camera", "settings": {
                  "fieldOfView": 42, "nearClip": 0.3, "farClip": 400, "depth": 5}}]}
    return {"name": "stage", "position": STAGE, "components": [
        {"type": "GarageShowcase", "settings": {
            "models": ["menuman/stage/turntable/truck_%d" % i for i in range(1, len(TRUCKS) + 1)],
            "turntable": "menuman/stage/turntable", "degreesPerSecond": 14, "spinWhile": "menucanvas/garage_panel"}}],
        "children": scenery + [turntable]}, camera


def scene():
    race_list = races()
    stand, camera = stage()
    camera["position"] = [STAGE[0] + CAMERA[0], CAMERA[1], STAGE[2] + CAMERA[2]]
    menuman = {"name": "menuman", "components": [
        {"type": "AudioSource", "settings": {"clip": "clip:MenuMusic", "loop": True,
                                             "volume": 0.7, "playOnAwake": False}},
        {"type": "Menuman", "settings": {
            "menu_bg": "menucanvas/menu_bg",
            "menucanvas": "menucanvas",
            "mainmenu_panel": "menucanvas/mainmenu_panel",
            "circuit_panel": "menucanvas/circuit_panel",
            "gameover_panel": "menucanvas/gameover_panel",
            "garage_panel": "menucanvas/garage_panel",
            "pausemenu_panel": "menucanvas/pausemenu_panel",
            "settingmenu_panel": "menucanvas/settingmenu_panel",
            "quit_panel": "menucanvas/quit_panel",
            "doublemoney_panel": "menucanvas/doublemoney_panel",
            "race_panels": ["menucanvas/circuit_panel/races/race_panel_%d" % r["raceid"]
                            for r in race_list],
            "changeracenextuibut": "menucanvas/circuit_panel/next_race",
            "changeraceprevuibut": "menucanvas/circuit_panel/prev_race",
            "racewinorlooseui": "menucanvas/gameover_panel/card/racewinorlooseui",
            "money_earnedui": "menucanvas/gameover_panel/card/money_earnedui",
            "race_timeui": "menucanvas/gameover_panel/card/race_timeui",
            "best_timeui": "menucanvas/gameover_panel/card/best_timeui",
            "medal_earnedui": "menucanvas/gameover_panel/card/medal_earnedui",
            "driverxp_earneduiui": "menucanvas/gameover_panel/card/driverxp_earneduiui",
            "truck_panels": ["menucanvas/garage_panel/trucks/truck_panel_%d" % i
                             for i in range(1, len(TRUCKS) + 1)],
            "changetrucknextuibut": "menucanvas/garage_panel/next_truck",
            "changetruckprevuibut": "menucanvas/garage_panel/prev_truck",
            "totalmoneyui": "menucanvas/totalmoneyui",
            "totaldriverxpui": "menucanvas/totaldriverxpui",
            "pause_positionui": "menucanvas/pausemenu_panel/card/pause_positionui",
            "pause_racetimeui": "menucanvas/pausemenu_panel/card/pause_racetimeui",
            "pause_besttimeui": "menucanvas/pausemenu_panel/card/pause_besttimeui",
            "pause_bronzeui": "menucanvas/pausemenu_panel/card/pause_bronzeui",
            "pause_silverui": "menucanvas/pausemenu_panel/card/pause_silverui",
            "pause_goldui": "menucanvas/pausemenu_panel/card/pause_goldui",
            "pause_platinumui": "menucanvas/pausemenu_panel/card/pause_platinumui",
            "soundsliderui": "menucanvas/settingmenu_panel/card/volume",
            "kmtoggleui": "menucanvas/settingmenu_panel/card/km toggle",
            "miletoggleui": "menucanvas/settingmenu_panel/card/mile toggle",
            "loadingui": "menucanvas/loadingui",
            "camtruck": "menuman/camtruck",
            "soundbut1": "clip:MenuClick",
            "soundbut2": "clip:ButtonPress"}}],
        "children": [camera, stand,
                     {"name": "stage light", "rotation": [48, -30, 0], "components": [
                         {"type": "Light", "settings": {"intensity": 1.1}}]}]}
    environment = {"name": "menu environment", "components": [
        {"type": "RenderSettings", "settings": {"fog": True, "fogStart": 60, "fogEnd": 260,
                                                "fogColor": "#9fb3c8", "skyTop": "#2f5a92",
                                                "skyHorizon": "#c9d8e6"}}]}
    admob = {"name": "AdmobMan", "components": [{"type": "Addscript"}, {"type": "VideoReward"}]}
    return {"objects": [menuman, admob, environment, canvas(race_list)]}


def main():
    path = os.path.join(ROOT, "content", "scenes", "menu.json")
    with open(path, "w") as f:
        json.dump(scene(), f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
