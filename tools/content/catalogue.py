"""The career's data: twenty races and six trucks, with the balancing rule that sets them.

Used by the content generators; docs/career.md explains the rule and the numbers.
"""

RACE_COUNT = 20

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


# Race times (s) of the autopilot in each truck of the catalogue (trucks 1..6), from a fresh
# profile against the race's opponents: tools/balance/measure_races.py prints this table.
MEASURED_SECONDS = {
    1: (174.7, 167.1, 168.3, 162.1, 161.6, 157.3),
    2: (241.2, 249.9, 231.7, 241.1, 228.4, 230.3),
    3: (88.2, 100.2, 91.4, 93.7, 85.0, 74.3),
    4: (160.1, 162.0, 159.5, 156.6, 159.0, 151.5),
    5: (141.9, 137.1, 128.3, 126.6, 121.5, 121.6),
    6: (341.8, 338.7, 333.4, 336.9, 335.3, 337.7),
    7: (255.4, 246.4, 242.3, 231.4, 233.1, 245.3),
    8: (231.6, 233.9, 229.5, 232.5, 227.2, 221.2),
    9: (232.4, 230.8, 233.6, 227.7, 237.2, 232.8),
    10: (150.9, 146.3, 146.0, 146.8, 144.8, 141.5),
    11: (334.1, 319.2, 314.9, 305.5, 307.6, 297.7),
    12: (295.9, 293.0, 295.1, 291.7, 290.2, 288.9),
    13: (341.4, 334.4, 332.6, 327.8, 328.2, 328.8),
    14: (442.5, 440.4, 439.4, 436.8, 436.6, 432.6),
    15: (210.1, 206.7, 207.0, 202.0, 200.1, 202.9),
    16: (445.9, 437.6, 434.4, 430.2, 427.6, 423.1),
    17: (411.7, 394.2, 398.3, 377.5, 371.3, 364.8),
    18: (546.2, 542.7, 542.2, 539.4, 536.7, 534.4),
    19: (364.0, 360.9, 360.9, 357.8, 355.5, 355.4),
    20: (280.1, 270.0, 269.0, 271.1, 267.7, 261.8),
}

# The truck a player typically owns by a race, from the prices and the rewards of the races
# before it (docs/career.md).
def typical_truck(race):
    return 1 + (race - 1) // 4 if race < 17 else 5


def medal_times(race):
    """Platinum asks for a near-perfect race in the best truck, gold for the autopilot's pace
    in it; silver and bronze are the autopilot's time in the typical truck plus a margin."""
    best = min(MEASURED_SECONDS[race])
    typical = MEASURED_SECONDS[race][typical_truck(race) - 1]
    platinum = int(best * 0.98)
    gold = int(best * 1.02)
    silver = max(int(typical * 1.03), gold + 2)
    bronze = max(int(typical * 1.08), silver + 3)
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
