"""The career's data: twenty races and six trucks, with the balancing rule that sets them.

Used by the content generators; docs/career.md explains the rule and the numbers.
"""

RACE_COUNT = 20

# Lap time estimates (seconds) of each race scene for a decent driver in a mid-range truck.
# Medal times below are first estimates from these; the race scenes set them from measured runs.
SCENE_LAP_SECONDS = {1: 86.0, 2: 93.0, 3: 125.0, 4: 84.0, 5: 154.0}

# Which scene a race runs in (the menu controller's race-to-scene table).
RACE_SCENE = {1: 1, 7: 1, 11: 1, 17: 1, 2: 2, 6: 2, 14: 2, 18: 2, 3: 3, 10: 3, 15: 3, 20: 3,
              4: 4, 8: 4, 12: 4, 19: 4, 5: 5, 9: 5, 13: 5, 16: 5}

DIFFICULTIES = ["easy", "normal", "hard", "expert"]


def race_laps(race):
    laps = 2 + (race - 1) // 5          # 2, 3, 4, 5 over the four tiers
    if RACE_SCENE[race] in (3, 5):      # long circuits run one lap less
        laps -= 1
    return max(laps, 1)


def unlock_xp(race):
    # A bronze win of race R pays 20 * R driver XP; race N opens after bronze wins of 1..N-1.
    return 10 * race * (race - 1)


def medal_times(race):
    lap = SCENE_LAP_SECONDS[RACE_SCENE[race]]
    total = lap * race_laps(race)
    # Later races ask for tighter times: the margins shrink by tier.
    tier = (race - 1) // 5
    slack = [1.40, 1.32, 1.25, 1.18][tier]
    platinum = round(total * 0.98)
    gold = round(total * (1 + (slack - 1) * 0.35))
    silver = round(total * (1 + (slack - 1) * 0.65))
    bronze = round(total * slack)
    return {"bronze": float(bronze), "silver": float(silver), "gold": float(gold),
            "platinum": float(platinum)}


def races():
    out = []
    for n in range(1, RACE_COUNT + 1):
        r = {"raceid": n, "laps": race_laps(n), "difficulty": DIFFICULTIES[(n - 1) // 5],
             "unlockxp": unlock_xp(n)}
        r.update(medal_times(n))
        out.append(r)
    return out


# name, colours (cab, body, trim), cargo kind, levels (acceleration, top speed, brake,
# handling), price, owned from the start.
TRUCKS = [
    {"name": "Rookie", "cab": "#d63a2f", "body": "#e8e2d4", "trim": "#2b2f36", "cargo": "box",
     "levels": (1, 1, 1, 1), "price": 0, "owned": True},
    {"name": "Hauler", "cab": "#2f6fd6", "body": "#c9ced6", "trim": "#23262b", "cargo": "tank",
     "levels": (2, 2, 2, 1), "price": 2000, "owned": False},
    {"name": "Rover", "cab": "#3a9a4a", "body": "#8a6a45", "trim": "#2a2a2a", "cargo": "flatbed",
     "levels": (2, 3, 2, 3), "price": 2400, "owned": False},
    {"name": "Bullet", "cab": "#f2c230", "body": "#3a3f47", "trim": "#15171a", "cargo": "low",
     "levels": (3, 4, 3, 3), "price": 2600, "owned": False},
    {"name": "Titan", "cab": "#ef7a1f", "body": "#5b6470", "trim": "#1c1f23", "cargo": "box",
     "levels": (4, 4, 4, 4), "price": 2800, "owned": False},
    {"name": "Phantom", "cab": "#6b3fd1", "body": "#20232a", "trim": "#0c0d10", "cargo": "low",
     "levels": (5, 5, 5, 5), "price": 3200, "owned": False},
]
