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
    1: (179.7, 175.1, 173.9, 159.4, 158.3, 156.9),
    2: (228.4, 230.0, 231.4, 226.9, 225.9, 228.3),
    3: (87.1, 83.4, 81.9, 77.8, 80.2, 85.0),
    4: (157.6, 156.0, 153.6, 150.7, 149.7, 153.1),
    5: (135.0, 137.7, 131.3, 135.6, 126.2, 131.9),
    6: (335.7, 341.0, 343.5, 335.6, 328.7, 335.9),
    7: (252.2, 243.9, 235.8, 230.1, 228.7, 232.6),
    8: (226.7, 226.6, 224.4, 224.8, 224.0, 218.8),
    9: (239.4, 233.4, 231.6, 228.7, 223.7, 225.4),
    10: (148.8, 142.4, 141.5, 147.7, 138.4, 135.7),
    11: (332.4, 319.3, 309.5, 301.1, 307.3, 300.0),
    12: (293.9, 292.8, 292.1, 291.7, 286.9, 288.5),
    13: (341.7, 335.6, 333.9, 328.8, 323.4, 319.4),
    14: (441.5, 438.8, 438.4, 436.7, 434.1, 432.8),
    15: (208.9, 202.9, 202.2, 201.5, 205.3, 204.6),
    16: (445.0, 437.1, 434.2, 429.5, 425.4, 424.4),
    17: (413.0, 397.3, 382.6, 373.9, 370.1, 364.8),
    18: (546.1, 542.3, 541.8, 539.6, 536.8, 534.7),
    19: (364.1, 361.2, 360.6, 357.5, 355.4, 353.4),
    20: (269.3, 266.2, 263.9, 263.9, 262.5, 260.2),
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
