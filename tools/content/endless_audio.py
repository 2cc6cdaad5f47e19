"""The endless-run mode's sound content, for make_endless.py: the "SoundManager" object and
the clips it plays by name (synthesised from content/audio/NAME.json; see docs/endless.md)."""

# Effects the mode plays by name, and the music of the menus and of a run.
SOUNDS = ["ButtonPress", "ButtonInvalid", "Pause", "Explosion"]
MUSIC = ["IntroLoop", "GameLoop"]


def sound_manager():
    """The scene object "SoundManager" with its two pools filled."""
    return {"name": "SoundManager", "components": [{"type": "SoundManager", "settings": {
        "sounds": ["clip:" + name for name in SOUNDS],
        "music": ["clip:" + name for name in MUSIC]}}]}
