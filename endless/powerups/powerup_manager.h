// PowerupManager: keeps at most one power-up active in a run.
//
// One in the scene; `instance` is set when it wakes (clearing the active power-up). The
// class-level operations act on that instance and do nothing when there is none. A power-up
// handed to the manager is a top-level object that the manager destroys when it completes,
// when a newer pick-up replaces it, or when the run ends (CancelAllPowerups).
#pragma once

#include "engine/core/ref.h"
#include "engine/core/registry.h"

namespace endless {

class Powerup;

class PowerupManager : public engine::Component {
  ENGINE_COMPONENT(PowerupManager)
 public:
  static PowerupManager* instance;

  engine::Ref<Powerup> activePowerup;  // the active power-up, or none
  int powerupsCollected = 0;           // pick-ups applied since the scene started (balance)

  Powerup* active_powerup() const { return activePowerup.get(); }

  // The active power-up of the instance, or none.
  static Powerup* ActivePowerup();
  // Makes `powerup` the active one: a different active power-up is cancelled and destroyed,
  // the new one's pick-up sound plays and its effect starts. Collecting the active one again
  // does nothing.
  static void OnPowerupCollected(Powerup* powerup);
  // A power-up has run its course: it stops being the active one (if it was) and is destroyed.
  static void OnPowerupCompleted(Powerup* powerup);
  // Cancels and destroys the active power-up, if any (game over).
  static void CancelAllPowerups();
  // Pick-ups the instance has applied since the scene started; 0 without one.
  static int PowerupsCollected();

  void Awake() override;
  void OnDestroy() override;

 private:
  void Collect(Powerup* powerup);
  void Complete(Powerup* powerup);
  void Reset();
};

}  // namespace endless
