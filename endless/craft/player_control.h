// PlayerControl: the player's craft. It never moves itself: it turns the player's input into
// a smoothed sideways speed (`steer`) that the level generator applies to the floor, rolls its
// model into the turn, and each frame sweeps a sphere ahead through the space the floor is
// about to move through. A power-up in the way is collected; anything else ends the run.
//
// Steering input: the "Horizontal" axis on desktop; on a phone or tablet the accelerometer
// (x reading times accelerometerSensitivity, unclamped) or the touch halves (-1 left of half
// the screen width, +1 from there on). Obstacles are colliders on any layer but "Powerup".
// Main thread only.
#pragma once

#include "endless/craft/mobile_input_mode.h"
#include "endless/level/level_section.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"

namespace endless {

class PlayerControl : public engine::Component {
  ENGINE_COMPONENT(PlayerControl)
 public:
  // Settings.
  float speed = 80;      // forward speed (units/s) before the multiplier
  float steerSpeed = 8;  // sideways speed at full input
  float tiltAngle = 30;  // roll (degrees) at full input
  float tiltSpeed = 10;  // per second: how fast steer and roll approach their targets
  float collisionRadius = 0.5f;
  Template collisionParticles;   // explosion made at a crash
  Template defaultShipTemplate;  // model shown until the store sets another
  MobileInputMode inputMode = MobileInputMode::Accelerometer;
  float accelerometerSensitivity = 4;
  bool isInvincible = false;  // obstacles do not end the run

  // Working state.
  float steer = 0;            // sideways speed, + to the right
  float tilt = 0;             // roll in degrees
  float speedMultiplier = 1;  // set by the slow-motion and speed-boost power-ups
  bool crashed = false;
  float startingSpeed = 0;                    // `speed` when the craft started
  engine::Ref<engine::GameObject> shipModel;  // the current model, a child of the craft
  int powerupLayer = -1;                      // layer number of "Powerup"

  float Steer() const { return steer; }
  // 0 when crashed, else speed * speedMultiplier.
  float Speed() const { return crashed ? 0.0f : speed * speedMultiplier; }
  float SpeedMultiplier() const { return speedMultiplier; }
  engine::GameObject* ShipModel() const { return shipModel.get(); }
  void SetSpeedMultiplier(float m) { speedMultiplier = m; }

  // Steering and roll 0, multiplier 1, not crashed, speed back to the starting speed.
  void Reset();
  // Replaces the visible model with an instance of `templ`, a child of the craft.
  void SetShipModel(const Template& templ);
  // The steering input this frame, normally in [-1, 1].
  float GetSteerInput() const;

  void Awake() override;
  void Update() override;

 private:
  // Sweeps the probe over `reach` plus two radii ahead; collects or crashes.
  void Probe(float reach);
  void Crash();
  bool set_up_ = false;
};

}  // namespace endless
