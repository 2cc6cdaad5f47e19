#!/usr/bin/env python3
"""The endless-run store: its items, the craft skins' models and the store screen "StoreMenu".

Writes content/prefabs/endless/store/: one item prefab per store item (item_<itemID>.json)
and the low-poly craft models of the skins (skins/<itemID>.json). make_endless.py imports it
for the store screen (store_menu()), which lists one entry per item under "StoreMenu/Items",
named by the item's id, and the 3D preview of the craft in its active skin (skin_preview()).
Run on its own, it writes the prefabs.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from ui import ACCENT, INK, MUTED, PANEL, binding, button, group, image, label, panel, rect, stretch  # noqa: E402

CANVAS = "MenuSystem"
ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
PREFAB_DIR = "endless/store"

# The store's items in the order of the screen. Prices: see docs/endless.md (balance).
SKINS = [
    # itemID, title, cost, owned by default
    ("skin_1", "ARROW", 0, True),
    ("skin_2", "MANTA", 2500, False),
    ("skin_3", "HORNET", 7500, False),
    ("skin_4", "PHANTOM", 20000, False),
]
MULTIPLIERS = [
    # itemID, title, factor, consumable, cost, most held
    ("credits_x2_once", "x2 CREDITS", 2.0, True, 1000, 3),
    ("credits_x1_5", "x1.5 CREDITS", 1.5, False, 12000, 1),
]


def item_name(item_id):
    return "%s/item_%s" % (PREFAB_DIR, item_id)


# The default skin is the craft's own model (make_endless.py writes it).
DEFAULT_CRAFT_MODEL = "endless/craft/arrow"


def skin_model_name(item_id):
    if item_id == SKINS[0][0]:
        return DEFAULT_CRAFT_MODEL
    return "%s/skins/%s" % (PREFAB_DIR, item_id)


# ---- Craft models ---------------------------------------------------------------------------
# The craft flies along +z; models are about 3 units long, centred on the craft's origin.

def _part(name, mesh, pos, scale, color, rot=(0, 0, 0), unlit=False):
    settings = {"mesh": "mesh:" + mesh, "color": color, "vertexColors": False}
    if unlit:
        settings["unlit"] = True
    return {"name": name, "position": list(pos), "rotation": list(rot), "scale": list(scale),
            "components": [{"type": "MeshRenderer", "settings": settings}]}


def _engines(color, glow, x, z, radius=0.34):
    return [
        _part("engine_l", "cylinder@10", (-x, 0, z), (radius, 0.9, radius), color, rot=(90, 0, 0)),
        _part("engine_r", "cylinder@10", (x, 0, z), (radius, 0.9, radius), color, rot=(90, 0, 0)),
        _part("flame_l", "cone@8", (-x, 0, z - 0.6), (radius * 0.8, 0.5, radius * 0.8), glow,
              rot=(-90, 0, 0), unlit=True),
        _part("flame_r", "cone@8", (x, 0, z - 0.6), (radius * 0.8, 0.5, radius * 0.8), glow,
              rot=(-90, 0, 0), unlit=True),
    ]


def _manta():
    # A wide, flat ray of teal and violet with a low dome.
    return [
        _part("body", "sphere@12", (0, 0, 0), (1.1, 0.35, 2.4), "#16b3a8"),
        _part("wing_l", "box", (-1.25, -0.05, -0.2), (1.8, 0.1, 1.4), "#7d3cff", rot=(0, 30, -4)),
        _part("wing_r", "box", (1.25, -0.05, -0.2), (1.8, 0.1, 1.4), "#7d3cff", rot=(0, -30, 4)),
        _part("tip_l", "box", (-2.05, 0.05, -0.75), (0.15, 0.25, 0.6), "#e8f7ff", unlit=True),
        _part("tip_r", "box", (2.05, 0.05, -0.75), (0.15, 0.25, 0.6), "#e8f7ff", unlit=True),
        _part("dome", "sphere@10", (0, 0.2, 0.3), (0.55, 0.28, 0.8), "#d8fff9"),
        _part("tail", "box", (0, 0, -1.6), (0.12, 0.08, 1.0), "#7d3cff"),
    ] + _engines("#244a66", "#7afcff", 0.55, -1.0, 0.28)


def _hornet():
    # Twin booms in yellow and black, a forward cockpit and tall twin fins.
    return [
        _part("pod", "box", (0, 0.05, 0.6), (0.6, 0.45, 1.6), "#ffd21f"),
        _part("stripe", "box", (0, 0.06, 0.6), (0.62, 0.12, 1.62), "#1b1b1b"),
        _part("cockpit", "sphere@10", (0, 0.3, 0.9), (0.4, 0.3, 0.7), "#1b1b1b"),
        _part("nose", "cone@8", (0, 0.05, 1.65), (0.45, 0.5, 0.4), "#1b1b1b", rot=(90, 0, 0)),
        _part("boom_l", "box", (-0.8, 0, -0.5), (0.3, 0.3, 2.2), "#ffd21f"),
        _part("boom_r", "box", (0.8, 0, -0.5), (0.3, 0.3, 2.2), "#ffd21f"),
        _part("spar", "box", (0, 0, -0.2), (1.9, 0.1, 0.5), "#1b1b1b"),
        _part("fin_l", "box", (-0.8, 0.45, -1.3), (0.08, 0.7, 0.5), "#1b1b1b", rot=(-15, 0, 0)),
        _part("fin_r", "box", (0.8, 0.45, -1.3), (0.08, 0.7, 0.5), "#1b1b1b", rot=(-15, 0, 0)),
    ] + _engines("#3a3a3a", "#ff7a2a", 0.8, -1.75, 0.3)


def _phantom():
    # A dark delta with cyan light strips and a red eye.
    return [
        _part("delta_l", "box", (-0.55, 0, -0.3), (1.3, 0.18, 2.4), "#20242c", rot=(0, 24, 0)),
        _part("delta_r", "box", (0.55, 0, -0.3), (1.3, 0.18, 2.4), "#20242c", rot=(0, -24, 0)),
        _part("spine", "box", (0, 0.12, 0.1), (0.45, 0.3, 2.8), "#2c323c"),
        _part("eye", "box", (0, 0.2, 1.4), (0.3, 0.08, 0.12), "#ff2b4a", unlit=True),
        _part("strip_l", "box", (-0.95, 0.11, -0.6), (0.06, 0.04, 1.7), "#30e8ff", rot=(0, 24, 0),
              unlit=True),
        _part("strip_r", "box", (0.95, 0.11, -0.6), (0.06, 0.04, 1.7), "#30e8ff", rot=(0, -24, 0),
              unlit=True),
        _part("fin", "box", (0, 0.42, -1.05), (0.06, 0.5, 0.7), "#30e8ff", rot=(-25, 0, 0),
              unlit=True),
    ] + _engines("#101317", "#30e8ff", 0.35, -1.45, 0.26)


MODELS = {"skin_2": _manta, "skin_3": _hornet, "skin_4": _phantom}


def skin_model(item_id):
    return {"name": "model_" + item_id, "children": MODELS[item_id]()}


# ---- Store items ----------------------------------------------------------------------------

def items():
    """(itemID, title, prefab) of every item, in screen order."""
    out = []
    for item_id, title, cost, by_default in SKINS:
        out.append((item_id, title, {"name": "item_" + item_id, "components": [
            {"type": "ShipSkin", "settings": {
                "itemID": item_id, "cost": cost, "maxInventoryCount": 1, "isConsumable": False,
                "ownByDefault": by_default,
                "modelTemplate": "prefab:" + skin_model_name(item_id)}}]}))
    for item_id, title, factor, consumable, cost, most in MULTIPLIERS:
        out.append((item_id, title, {"name": "item_" + item_id, "components": [
            {"type": "CreditMultiplier", "settings": {
                "itemID": item_id, "cost": cost, "maxInventoryCount": most,
                "isConsumable": consumable, "ownByDefault": False,
                "creditMultiplier": factor}}]}))
    return out


# ---- The store screen -----------------------------------------------------------------------
# Entries are light cards: the status colours of the store (dark green, blue-grey, red and
# grey) read on them. An entry the player cannot afford is dimmed under its overlay, with its
# status in white and its price in red above it.

CARD_LIGHT = "#e8edf5"
CARD_EDGE = "#c5cfdd"
TITLE_INK = "#1b2233"
KIND_INK = "#66738a"
OVERLAY = [0.04, 0.06, 0.11, 0.74]
CARD_SIZE = (250, 262)
# The grid hangs from the screen's top-right corner, so a narrower screen (800x480 is 1239
# layout units wide) keeps all three columns on it and the room left of them for the preview.
GRID_RIGHT, GRID_TOP, GAP, COLUMNS = 24, -138, 16, 3
# A caption stands left of its number on the number's baseline, this far from it.
CAPTION_GAP = 14
# DejaVu Sans, as shares of a text's size: the descent below the baseline (where a lower
# alignment puts the rectangle's bottom) and the height of a digit.
DESCENT, DIGIT_HEIGHT = 0.203, 0.626
# Accents of the skins' emblems (the models' own colours) and the multipliers' badges.
EMBLEMS = {"skin_1": ["#e9edf5", "#ff8a1f", "#2a3d66"], "skin_2": ["#16b3a8", "#7d3cff", "#d8fff9"],
           "skin_3": ["#ffd21f", "#1b1b1b", "#ff7a2a"], "skin_4": ["#3a4150", "#30e8ff", "#ff2b4a"]}
BADGES = {"credits_x2_once": ("x2", "NEXT RUN ONLY"), "credits_x1_5": ("x1.5", "EVERY RUN")}


def _emblem(item_id):
    """Three stripes in the skin's colours, like a livery swatch."""
    colours = EMBLEMS[item_id]
    stripes = [panel("stripe_%d" % i, rect((0.5, 1), (0.5, 1), (-52 + i * 52, -118), (46, 64)),
                     c, 10) for i, c in enumerate(colours)]
    return [panel("emblem", rect((0.5, 1), (0.5, 1), (0, -118), (170, 78)), [0.1, 0.13, 0.2, 1],
                  14)] + stripes


def _badge(item_id):
    big, small = BADGES[item_id]
    return [panel("emblem", rect((0.5, 1), (0.5, 1), (0, -118), (170, 78)), [0.1, 0.13, 0.2, 1],
                  14),
            label("badge", big, rect((0.5, 1), (0.5, 1), (0, -110), (170, 56)), 44, ACCENT,
                  bold=True),
            label("badge_note", small, rect((0.5, 1), (0.5, 1), (0, -146), (170, 20)), 13,
                  MUTED, bold=True)]


def captioned_number(names, texts, anchor, middle, sizes, colour):
    """A caption and its number on one baseline, CAPTION_GAP apart either side of `middle`'s
    x; the number's digits are centred on `middle`'s y."""
    baseline = middle[1] - DIGIT_HEIGHT * sizes[1] / 2
    out = []
    for name, value, size, width, side in zip(names, texts, sizes, (120, 150), (-1, 1)):
        height = size * 1.5
        x = middle[0] + side * (CAPTION_GAP + width) / 2
        y = baseline - DESCENT * size + height / 2
        out.append(label(name, value, rect(anchor, anchor, (x, y), (width, height)), size,
                         colour[side > 0], "LowerLeft" if side > 0 else "LowerRight", True))
    return out


def store_entry(index, item_id, title, is_skin):
    col, row = index % COLUMNS, index // COLUMNS
    x = -GRID_RIGHT - (COLUMNS - 1 - col) * (CARD_SIZE[0] + GAP) - CARD_SIZE[0] / 2
    y = GRID_TOP - row * (CARD_SIZE[1] + GAP) - CARD_SIZE[1] / 2
    path = "%s/StoreMenu/Items/%s" % (CANVAS, item_id)
    entry_type = "ShipSkinMenuItem" if is_skin else "ShopMenuItem"
    children = [
        label("Title", title, rect((0, 1), (1, 1), (0, -30), (-24, 34)), 26, TITLE_INK,
              bold=True),
        label("Kind", "CRAFT SKIN" if is_skin else "CREDIT MULTIPLIER",
              rect((0, 1), (1, 1), (0, -58), (-24, 22)), 15, KIND_INK, bold=True),
    ] + (_emblem(item_id) if is_skin else _badge(item_id)) + [
        panel("DisabledOverlay", stretch(), OVERLAY, 18, active=False),
        label("StatusText", "", rect((0, 0), (1, 0), (0, 82), (-20, 30)), 20, TITLE_INK,
              bold=True),
    ] + captioned_number(("CostText", "CostNumber"), ("COST", "0"), (0.5, 0), (-16, 34), (16, 26),
                         (KIND_INK, KIND_INK))
    for c in children:
        for comp in c.get("components", []):
            if comp["type"] == "Text" or comp["type"] == "Image":
                comp["settings"]["raycastTarget"] = False
    return {"name": item_id, "components": [
        rect((1, 1), (1, 1), (x, y), CARD_SIZE),
        image(CARD_LIGHT, 18),
        {"type": "Button", "settings": {
            "onClick": [binding("OnPressed", path, entry_type)],
            "normalColor": [1, 1, 1, 1], "highlightedColor": [1, 1, 1, 1],
            "pressedColor": [0.86, 0.88, 0.92, 1], "selectedColor": [1, 1, 1, 1],
            "disabledColor": [0.6, 0.6, 0.64, 1]}},
        {"type": entry_type, "settings": {"itemTemplate": "prefab:" + item_name(item_id)}}],
        "children": children}


def store_menu(canvas="MenuSystem"):
    """The store screen: balance, back button and one entry per item under "Items"."""
    global CANVAS
    CANVAS = canvas
    entries = [store_entry(i, item_id, title, i < len(SKINS))
               for i, (item_id, title, _prefab) in enumerate(items())]
    back = button("BackButton", "BACK", rect((0, 1), (0, 1), (110, -60), (160, 54)), None,
                  "secondary", 22, bindings=[binding("ExitStore", canvas + "/StoreMenu",
                                                     "StoreMenu")])
    children = [
        label("Header", "STORE", rect((0, 1), (0, 1), (220, -60), (400, 70), (0, 0.5)), 48, INK,
              "MiddleLeft", True),
        panel("CreditPill", rect((1, 1), (1, 1), (-170, -60), (300, 54)), PANEL, 27),
    ] + captioned_number(("CreditCaption", "CreditText"), ("CREDITS", "0"), (1, 1), (-160, -60),
                         (18, 30), (MUTED, ACCENT)) + [
        label("PreviewCaption", "YOUR CRAFT", rect((0, 0), (0, 0), (215, 150), (360, 30)), 18,
              MUTED, bold=True),
        label("PreviewHint", "TAP A SKIN YOU OWN TO FLY IT",
              rect((0, 0), (0, 0), (215, 120), (360, 26)), 14, MUTED, bold=True),
        group("Items", stretch(), entries),
        back,
    ]
    return {"name": "StoreMenu", "components": [
        stretch(), {"type": "CanvasGroup"},
        {"type": "StoreMenu", "settings": {"backButton": canvas + "/StoreMenu/BackButton",
                                           "defaultUIItem": canvas + "/StoreMenu/BackButton"}}],
        "children": children}


def skin_preview(position, canvas="MenuSystem"):
    """The craft in its active skin, turning where the camera sees it left of the entries."""
    return {"name": "SkinPreview", "position": list(position), "rotation": [0, 160, 0],
            "scale": [0.72, 0.72, 0.72],
            "components": [{"type": "SkinPreview", "settings": {
                "storeMenu": canvas + "/StoreMenu", "turnSpeed": 35}}]}


def write_prefabs():
    base = os.path.join(ROOT, "content", "prefabs", PREFAB_DIR)
    os.makedirs(os.path.join(base, "skins"), exist_ok=True)
    for item_id, _title, prefab in items():
        _write(os.path.join(base, "item_%s.json" % item_id), prefab)
    for item_id in MODELS:
        _write(os.path.join(base, "skins", item_id + ".json"), skin_model(item_id))


def _write(path, data):
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    write_prefabs()
