#!/usr/bin/env python3
"""Writes the truck model prefabs content/prefabs/trucks/model_N.json (visual parts only).

A model is built from primitives in the game's low-poly style: chassis, cab with windscreen,
grille, lights and exhaust stacks, a cargo body of the truck's kind, and four wheels. The wheel
objects ("wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr") sit at the wheel centres so the drive
model can move them to the wheel colliders' poses. The race trucks and the garage stand both use
these models.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from catalogue import TRUCKS  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))

WHEEL_RADIUS = 0.55
WHEEL_WIDTH = 0.42
TRACK = 1.12          # half the distance between left and right wheel centres
FRONT_Z = 2.3
REAR_Z = -2.1


def part(name, mesh, pos, scale, color, rot=(0, 0, 0), shadows=True, unlit=False):
    settings = {"mesh": "mesh:" + mesh, "color": color, "vertexColors": False}
    if not shadows:
        settings["castShadows"] = False
    if unlit:
        settings["unlit"] = True
    return {"name": name, "position": list(pos), "rotation": list(rot), "scale": list(scale),
            "components": [{"type": "MeshRenderer", "settings": settings}]}


def wheel(name, x, z):
    return {"name": name, "position": [x, WHEEL_RADIUS, z], "children": [
        part("tyre", "cylinder@14", (0, 0, 0), (WHEEL_RADIUS * 2, WHEEL_WIDTH, WHEEL_RADIUS * 2),
             "#1d1f22", rot=(0, 0, 90)),
        part("hub", "cylinder@8", (0.06 if x > 0 else -0.06, 0, 0),
             (WHEEL_RADIUS * 1.1, WHEEL_WIDTH * 0.9, WHEEL_RADIUS * 1.1), "#b9bec6",
             rot=(0, 0, 90), shadows=False),
    ]}


def cargo(kind, body, trim):
    if kind == "tank":
        return [part("tank", "cylinder@16", (0, 2.15, -1.25), (2.2, 4.4, 2.2), body, rot=(90, 0, 0)),
                part("tank_cap", "cylinder@10", (0, 3.3, -1.2), (0.6, 0.2, 0.6), trim),
                part("tank_cradle", "box", (0, 1.25, -1.25), (2.0, 0.35, 4.2), trim)]
    if kind == "flatbed":
        return [part("bed", "box", (0, 1.35, -1.25), (2.45, 0.25, 4.7), body),
                part("crate_a", "box", (0, 2.0, -0.3), (1.8, 1.1, 1.5), "#b8894f"),
                part("crate_b", "box", (0.3, 1.9, -2.2), (1.4, 0.9, 1.3), "#a97942"),
                part("rail_l", "box", (-1.2, 1.65, -1.25), (0.08, 0.35, 4.6), trim),
                part("rail_r", "box", (1.2, 1.65, -1.25), (0.08, 0.35, 4.6), trim)]
    if kind == "low":
        return [part("body", "box", (0, 1.75, -1.25), (2.45, 1.3, 4.6), body),
                part("spoiler", "box", (0, 2.55, -3.35), (2.3, 0.12, 0.5), trim),
                part("stripe", "box", (0, 1.8, -1.25), (2.48, 0.25, 4.62), "#f4f4f4")]
    return [part("body", "box", (0, 2.25, -1.25), (2.5, 2.3, 4.6), body),
            part("body_trim", "box", (0, 1.15, -1.25), (2.52, 0.2, 4.62), trim)]


def model(truck):
    cab, body, trim = truck["cab"], truck["body"], truck["trim"]
    children = [
        part("chassis", "box", (0, 0.95, 0), (2.1, 0.38, 7.2), "#2a2d31"),
        part("cab", "box", (0, 1.95, 2.35), (2.4, 1.9, 2.0), cab),
        part("cab_roof", "box", (0, 3.0, 2.2), (2.2, 0.22, 1.6), cab),
        part("windscreen", "box", (0, 2.35, 3.36), (2.1, 0.8, 0.06), "#2d4760", shadows=False),
        part("side_window_l", "box", (-1.21, 2.35, 2.5), (0.04, 0.7, 1.0), "#2d4760", shadows=False),
        part("side_window_r", "box", (1.21, 2.35, 2.5), (0.04, 0.7, 1.0), "#2d4760", shadows=False),
        part("grille", "box", (0, 1.45, 3.37), (1.6, 0.6, 0.05), trim, shadows=False),
        part("bumper", "box", (0, 0.85, 3.45), (2.45, 0.3, 0.25), "#8c929a"),
        part("headlight_l", "box", (-0.95, 1.35, 3.37), (0.35, 0.22, 0.05), "#fff6d8", unlit=True),
        part("headlight_r", "box", (0.95, 1.35, 3.37), (0.35, 0.22, 0.05), "#fff6d8", unlit=True),
        part("exhaust_l", "cylinder@8", (-1.15, 2.6, 1.3), (0.16, 2.4, 0.16), "#a8adb4"),
        part("exhaust_r", "cylinder@8", (1.15, 2.6, 1.3), (0.16, 2.4, 0.16), "#a8adb4"),
        part("fender_fl", "box", (-1.12, 1.2, FRONT_Z), (0.5, 0.12, 1.3), trim),
        part("fender_fr", "box", (1.12, 1.2, FRONT_Z), (0.5, 0.12, 1.3), trim),
        {"name": "brake_lights", "children": [
            part("brake_l", "box", (-1.0, 1.1, -3.62), (0.4, 0.2, 0.05), "#ff2a1a", unlit=True),
            part("brake_r", "box", (1.0, 1.1, -3.62), (0.4, 0.2, 0.05), "#ff2a1a", unlit=True),
        ]},
        part("tail_l", "box", (-1.0, 1.1, -3.61), (0.42, 0.22, 0.04), "#5a1410", shadows=False),
        part("tail_r", "box", (1.0, 1.1, -3.61), (0.42, 0.22, 0.04), "#5a1410", shadows=False),
    ]
    children += cargo(truck["cargo"], body, trim)
    children += [wheel("wheel_fl", -TRACK, FRONT_Z), wheel("wheel_fr", TRACK, FRONT_Z),
                 wheel("wheel_rl", -TRACK, REAR_Z), wheel("wheel_rr", TRACK, REAR_Z)]
    return {"name": "model", "children": children}


def main():
    out_dir = os.path.join(ROOT, "content", "prefabs", "trucks")
    os.makedirs(out_dir, exist_ok=True)
    for i, truck in enumerate(TRUCKS, start=1):
        with open(os.path.join(out_dir, "model_%d.json" % i), "w") as f:
            json.dump(model(truck), f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()


# ---- Drivable trucks ------------------------------------------------------------------------

MASS = 3000.0             # kg: a light cargo truck, lively on the race opponents' torques
SUSPENSION = 0.32         # m of travel
REST_Y = WHEEL_RADIUS + SUSPENSION * 0.5  # collider object height above the ground at rest
WHEELS = [("wheel_fl", -TRACK, FRONT_Z), ("wheel_fr", TRACK, FRONT_Z),
          ("wheel_rl", -TRACK, REAR_Z), ("wheel_rr", TRACK, REAR_Z)]


# Reversing is a manoeuvre, never a way to race. The drive model caps reverse only at the top
# speed, so a held reverse is a ramp, not a ceiling: on the flat 7 km/h after 2 s, 19 after 6 s,
# 31 after 10 s, 56 after 20 s, and a nose-in truck backs 1.9 m off a barrier in 2 s. Less
# torque ramps slower but backs up no steeper road: 300 manages 6 %, 250 5 %, and the mountain
# circuits climb 8 to 11 %; 400 backs up 8 %.
REVERSE_TORQUE = 400.0


def tuning(levels):
    """Drive-model settings from the garage levels (1..5): each level is a real difference."""
    acc, top, brake, handling = levels
    return {
        "m_FullTorqueOverAllWheels": 4200.0 * (1 + 0.10 * (acc - 1)),
        "m_Topspeed": 112.0 + 10.0 * (top - 1),
        "m_BrakeTorque": 5200.0 * (1 + 0.12 * (brake - 1)),
        "m_MaximumSteerAngle": 27.0 + 1.5 * (handling - 1),
        "m_SteerHelper": 0.55 + 0.07 * (handling - 1),
    }


def drivable(model_index, levels, player):
    wheel_paths = ["wheels/" + w[0] for w in WHEELS]
    wheel_objects = []
    # A locked tyre keeps most of its grip (asymptote 0.9 of a stiff curve): a truck held on the
    # rear handbrake at the finish slides to rest within a waypoint spacing from ~80 km/h.
    for name, x, z in WHEELS:
        wheel_objects.append({"name": name, "position": [x, REST_Y, z], "components": [
            {"type": "WheelCollider", "settings": {
                "radius": WHEEL_RADIUS, "mass": 60, "suspensionDistance": SUSPENSION,
                "spring": 60000, "damper": 5600, "targetPosition": 0.5,
                "forwardFriction": {"extremumSlip": 0.4, "extremumValue": 1.0,
                                    "asymptoteSlip": 0.8, "asymptoteValue": 0.9,
                                    "stiffness": 1.6},
                "sidewaysFriction": {"extremumSlip": 0.25, "extremumValue": 1.0,
                                     "asymptoteSlip": 0.55, "asymptoteValue": 0.7,
                                     "stiffness": 1.0}}},
            {"type": "WheelEffects"}]})
    # Centre of mass between the axles (the rear wheels carry half the weight when they brake
    # alone); downforce presses the tyres harder at speed.
    car = {"m_WheelColliders": wheel_paths,
           "m_WheelMeshes": ["model/" + w[0] for w in WHEELS],
           "m_WheelEffects": wheel_paths,
           "m_CentreOfMassOffset": [0.0, 0.55, 0.0],
           "m_TractionControl": 0.3, "m_ReverseTorque": REVERSE_TORQUE, "m_Downforce": 300.0,
           "m_SpeedType": "KPH", "m_CarDriveType": "FourWheelDrive", "m_RevRangeBoundary": 1.0,
           "m_SlipLimit": 0.35, "candrive": not player}
    car.update(tuning(levels))
    components = [
        {"type": "Rigidbody", "settings": {"mass": MASS, "drag": 0.02, "angularDrag": 0.4,
                                           "interpolate": True}},
        {"type": "BoxCollider", "settings": {"center": [0, 1.45, 0.05], "size": [2.4, 1.3, 7.2]}},
        {"type": "BoxCollider", "settings": {"center": [0, 2.3, 2.3], "size": [2.4, 1.6, 2.0]}},
        {"type": "CarController", "settings": car},
        {"type": "WaypointProgressTracker", "settings": {"progressStyle": "PointToPoint"}},
        {"type": "TruckRecovery"},
        {"type": "EngineSound"},
        {"type": "ImpactSound"},
        {"type": "BrakeLight", "settings": {"lights": "model/brake_lights"}},
    ]
    if player:
        components.insert(4, {"type": "CarUserControlmy"})
    else:
        # Points-to-point targets sit a waypoint ahead: caution comes from the turn the road
        # makes there, not from the distance to it. Full caution from a 25 degree turn brakes in
        # time at a waypoint's distance; the throttle eases off well before the desired speed, so a
        # truck leaving a slow corner reaches the next waypoints at a moderate speed.
        components.insert(4, {"type": "CarAIControl", "settings": {
            "m_BrakeCondition": "TargetDirectionDifference", "m_CautiousMaxAngle": 27,
            "m_CautiousSpeedFactor": 0.45, "m_CautiousAngularVelocityFactor": 30.0,
            "m_SteerSensitivity": 0.05, "m_AccelSensitivity": 0.03,
            "m_LateralWanderDistance": 1.5}})
    return {"name": "truck", "components": components, "children": [
        {"prefab": "trucks/model_%d" % model_index, "name": "model"},
        {"name": "wheels", "children": wheel_objects},
        {"name": "cockpit", "position": [-0.45, 2.55, 2.7]},
    ]}


def write_drivables():
    out_dir = os.path.join(ROOT, "content", "prefabs", "trucks")
    for i, truck in enumerate(TRUCKS, start=1):
        for kind, player in (("player", True), ("ai", False)):
            with open(os.path.join(out_dir, "%s_%d.json" % (kind, i)), "w") as f:
                json.dump(drivable(i, truck["levels"], player), f, indent=1)
                f.write("\n")


if __name__ == "__main__":
    write_drivables()
