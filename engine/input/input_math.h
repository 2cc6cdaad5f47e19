// Input math: the pure pieces of the input layer, kept apart so they are tested directly.
//
//   key-axis smoothing   a digital pair of keys to a value in -1..1 that moves toward its
//                        target at a fixed rate and snaps to 0 on reversal
//   dead zone            an analogue stick reading to 0 near the centre, rescaled outside
//   angle wrapping       a change of angle into -180..180, for dragging round the seam
//   accelerometer        a sensor reading in m/s^2 (portrait frame) to g in landscape
// No state beyond what the caller passes; any thread.
#pragma once

#include "engine/core/math.h"

namespace engine::input {

// Rates of a key axis, in units per second.
struct AxisRates {
  float sensitivity = 3.0f;  // toward the target while a key is held
  float gravity = 3.0f;      // back to 0 while no key (or both) is held
};

// One step of key-axis smoothing. `target` is -1, 0 or +1 (both keys held is 0). A target
// opposite in sign to `value` first snaps it to 0, so reversing never waits for the axis to
// travel back through the centre.
float StepKeyAxis(float value, float target, float dt, const AxisRates& rates = {});

// Stick reading (-1..1) with |v| < dead_zone mapped to 0 and the rest rescaled to 0..1, so
// the output starts at 0 at the edge of the dead zone and reaches 1 at full deflection.
float ApplyDeadZone(float v, float dead_zone);

// `degrees` folded into (-180, 180].
float WrapDegrees(float degrees);

// Which way the device is held in landscape (the game runs in landscape only).
enum class LandscapeSide {
  kPortraitRightUp,  // the portrait right edge at the top (SDL_ORIENTATION_LANDSCAPE)
  kPortraitLeftUp,   // the portrait left edge at the top (SDL_ORIENTATION_LANDSCAPE_FLIPPED)
};

// Converts an accelerometer reading in m/s^2 in the sensor's portrait frame (+X right, +Y
// top, +Z out of the screen; a device at rest reads +9.81 away from the ground) to the
// engine's acceleration: g, landscape frame as the player sees the screen (+X right, +Y up,
// +Z toward the player), pointing the way gravity pulls. So the device held upright reads
// (0, -1, 0), lying face up (0, 0, -1), and its right side tipped down gives positive x.
Vec3 AccelerationFromSensor(const float m_s2[3], LandscapeSide side);

}  // namespace engine::input
