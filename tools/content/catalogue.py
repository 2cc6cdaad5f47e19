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
    1: (181.3, 181.8, 170.2, 159.5, 158.3, 156.9),
    2: (233.9, 230.7, 232.1, 226.7, 230.4, 227.5),
    3: (91.7, 89.2, 84.3, 78.2, 83.3, 87.1),
    4: (158.7, 153.6, 158.2, 150.8, 149.7, 156.5),
    5: (135.0, 132.0, 133.4, 122.2, 122.8, 124.4),
    6: (341.5, 340.6, 340.1, 337.7, 328.6, 336.8),
    7: (252.2, 243.9, 235.8, 230.1, 228.7, 229.7),
    8: (232.8, 227.2, 230.2, 225.1, 219.3, 218.7),
    9: (233.2, 233.0, 232.2, 228.5, 221.8, 226.7),
    10: (148.3, 142.9, 141.9, 147.4, 139.3, 135.7),
    11: (332.4, 319.3, 309.5, 301.1, 307.5, 301.3),
    12: (294.4, 292.7, 293.1, 291.4, 290.0, 289.3),
    13: (341.4, 336.7, 336.1, 331.6, 329.3, 324.6),
    14: (441.9, 439.3, 438.3, 437.0, 434.5, 433.6),
    15: (208.6, 205.4, 202.4, 205.5, 204.3, 205.1),
    16: (445.0, 437.1, 434.0, 429.5, 425.7, 422.5),
    17: (413.0, 397.2, 382.6, 374.4, 370.1, 364.9),
    18: (546.1, 542.3, 541.8, 539.6, 536.8, 534.7),
    19: (364.1, 361.2, 360.6, 357.5, 355.4, 353.0),
    20: (270.1, 270.2, 263.9, 264.3, 261.4, 263.9),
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
