// Powerup: the effect of a power-up, on a child of its pick-up object.
//
// The pick-up (PowerupCollectable) detaches this object when the craft flies into it and
// hands it to the PowerupManager, which keeps at most one power-up active: it plays
// `collectedSfx`, then calls ApplyPowerup. A power-up reports its own end through
// PowerupManager::OnPowerupCompleted; the manager calls Cancel when a newer pick-up replaces
// it or the run ends. The kinds: BonusCredits, SlowMotion, SpeedBoost. Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "engine/audio/clip.h"
#include "engine/core/assets.h"
#include "engine/core/registry.h"

namespace endless {

class Powerup : public engine::Component {
 public:
  static constexpr std::string_view kTypeName = "Powerup";  // abstract; the kinds register

  engine::AssetRef<engine::audio::AudioClip> collectedSfx;  // played when it is picked up
  std::string infoText;  // shown on pick-up, followed by " +" and the credit amount

  // Starts the effect; called once by the manager, right after it became the active one.
  virtual void ApplyPowerup() = 0;
  // Stops the effect early and undoes what it changed; no completion is reported.
  virtual void Cancel() = 0;

 protected:
  // The base settings, for the kinds' Reflect.
  template <class T>
  static void ReflectBase(engine::TypeBuilder<T>& t) {
    t.Field("collectedSfx",
            static_cast<engine::AssetRef<engine::audio::AudioClip> T::*>(&Powerup::collectedSfx));
    t.Field("infoText", static_cast<std::string T::*>(&Powerup::infoText));
  }
  // The message shown on pick-up: infoText + " +" + amount.
  std::string InfoWithAmount(int amount) const { return infoText + " +" + std::to_string(amount); }
};

}  // namespace endless
