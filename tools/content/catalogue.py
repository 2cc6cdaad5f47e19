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
    1: (189.7, 166.2, 180.0, 157.8, 157.8, 154.8),
    2: (243.3, 232.9, 247.6, 228.1, 230.8, 239.9),
    3: (94.1, 87.9, 86.2, 88.7, 83.2, 82.9),
    4: (152.8, 151.7, 151.7, 150.6, 149.5, 156.0),
    5: (137.3, 133.0, 132.6, 132.0, 131.6, 140.2),
    6: (337.8, 337.4, 341.1, 336.6, 336.1, 331.3),
    7: (257.0, 242.7, 236.2, 243.1, 229.1, 223.3),
    8: (236.3, 223.6, 224.3, 222.3, 219.3, 219.2),
    9: (230.4, 233.3, 230.6, 228.0, 228.0, 225.7),
    10: (147.9, 148.8, 145.0, 148.6, 148.9, 145.2),
    11: (334.9, 317.9, 309.3, 301.5, 299.6, 293.0),
    12: (295.0, 293.4, 293.2, 291.7, 290.5, 290.1),
    13: (338.9, 336.3, 334.7, 331.3, 329.5, 324.9),
    14: (441.2, 439.6, 438.5, 437.6, 435.4, 433.6),
    15: (209.3, 208.0, 208.7, 211.2, 206.0, 203.6),
    16: (444.9, 437.2, 434.1, 429.3, 427.5, 422.9),
    17: (411.6, 397.0, 384.5, 372.1, 370.5, 361.3),
    18: (545.8, 542.7, 541.6, 539.1, 536.8, 534.5),
    19: (364.4, 361.1, 360.9, 358.5, 355.9, 354.0),
    20: (276.5, 270.7, 269.6, 268.7, 262.9, 264.2),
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
