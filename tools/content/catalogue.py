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
    1: (189.9, 182.9, 166.6, 160.8, 163.8, 157.3),
    2: (255.7, 228.8, 232.4, 231.5, 225.0, 231.2),
    3: (92.1, 87.7, 93.0, 83.9, 76.7, 74.0),
    4: (158.1, 164.1, 156.0, 153.0, 154.4, 151.2),
    5: (131.7, 127.8, 128.5, 126.6, 128.8, 121.9),
    6: (343.6, 336.5, 342.3, 339.4, 335.9, 335.1),
    7: (252.6, 262.1, 253.0, 236.6, 230.6, 229.0),
    8: (235.6, 233.7, 243.2, 231.5, 222.7, 220.2),
    9: (234.7, 231.0, 228.6, 228.1, 232.7, 223.0),
    10: (156.0, 150.0, 143.2, 151.7, 153.7, 136.0),
    11: (341.1, 320.0, 313.6, 302.2, 303.8, 295.2),
    12: (297.0, 292.3, 293.6, 291.6, 289.6, 288.8),
    13: (348.1, 335.4, 333.5, 327.7, 326.3, 326.4),
    14: (441.6, 438.6, 439.0, 437.3, 435.1, 432.3),
    15: (214.8, 207.5, 209.6, 201.6, 204.8, 204.7),
    16: (445.1, 438.4, 434.0, 431.4, 425.4, 423.2),
    17: (412.0, 393.8, 394.3, 376.6, 375.5, 369.0),
    18: (546.4, 542.8, 542.4, 539.2, 536.7, 534.6),
    19: (364.2, 360.7, 360.5, 358.1, 355.7, 355.5),
    20: (282.0, 269.9, 267.6, 271.4, 266.7, 263.3),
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
