"""Helpers that write UI objects for scene files in the menu style (see docs/career.md)."""

# Palette
INK = "#f3f5f9"          # main text
MUTED = "#9fb0c8"        # secondary text
PANEL = [0.07, 0.10, 0.16, 0.92]
CARD = [0.11, 0.15, 0.23, 0.96]
ACCENT = "#ff8a1f"       # primary actions
ACCENT_TEXT = "#1a1208"
SECONDARY = "#2c3d57"
DANGER = "#d8453a"
SLOT = [0.07, 0.10, 0.16, 1]          # an empty check box
LOCK_DIM = [0.02, 0.03, 0.06, 0.55]   # over a locked race: dimmed, still readable
LOCK_BAND = [0.03, 0.04, 0.08, 0.92]
MEDAL = {"bronze": "#d08a4a", "silver": "#c8d0da", "gold": "#ffcc33", "platinum": "#9fe8ff"}


def rect(amin=(0.5, 0.5), amax=None, pos=(0, 0), size=(100, 40), pivot=(0.5, 0.5)):
    amax = amax or amin
    return {"type": "RectTransform", "settings": {
        "anchorMin": list(amin), "anchorMax": list(amax), "anchoredPosition": list(pos),
        "sizeDelta": list(size), "pivot": list(pivot)}}


def stretch(inset=0):
    return rect((0, 0), (1, 1), (0, 0), (-2 * inset, -2 * inset))


def image(color, radius=0, raycast=True, fill=None, sprite=None):
    s = {"color": color, "cornerRadius": radius, "raycastTarget": raycast}
    if fill is not None:
        s["fillAmount"] = fill
    if sprite:
        s["sprite"] = "sprite:" + sprite
    return {"type": "Image", "settings": s}


def text(value, size=22, color=INK, align="MiddleCenter", bold=False, wrap=True):
    return {"type": "Text", "settings": {"text": value, "fontSize": size, "color": color,
                                         "alignment": align, "bold": bold, "wrap": wrap}}


def label(name, value, r, size=22, color=INK, align="MiddleCenter", bold=False, active=True):
    o = {"name": name, "components": [r, text(value, size, color, align, bold)]}
    if not active:
        o["active"] = False
    return o


def panel(name, r, color=PANEL, radius=0, children=(), active=True, extra=()):
    o = {"name": name, "components": [r, image(color, radius)] + list(extra),
         "children": list(children)}
    if not active:
        o["active"] = False
    return o


def group(name, r, children=(), active=True, extra=()):
    o = {"name": name, "components": [r] + list(extra), "children": list(children)}
    if not active:
        o["active"] = False
    return o


def binding(operation, target="menuman", component="Menuman", argument=None):
    b = {"target": target, "component": component, "operation": operation}
    if argument is not None:
        b["argument"] = argument
    return b


def button(name, caption, r, operation=None, style="primary", size=24, bindings=None,
           active=True):
    base, caption_color = {"primary": (ACCENT, ACCENT_TEXT), "secondary": (SECONDARY, INK),
                           "danger": (DANGER, INK)}[style]
    on_click = bindings if bindings is not None else ([binding(operation)] if operation else [])
    o = {"name": name, "components": [
        r, image(base, 14),
        {"type": "Button", "settings": {
            "onClick": on_click, "normalColor": [0.92, 0.92, 0.92, 1],
            "highlightedColor": [1, 1, 1, 1], "pressedColor": [0.74, 0.74, 0.74, 1],
            "selectedColor": [1, 1, 1, 1], "disabledColor": [0.42, 0.42, 0.46, 0.55]}}],
        "children": [label("label", caption, stretch(), size, caption_color, bold=True)]}
    if not active:
        o["active"] = False
    return o
