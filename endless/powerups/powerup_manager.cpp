/*
 * Routes static calls from pick-ups and power-ups to the scene's instance, which holds the one
 * active power-up. Collecting replaces the active one, while completion or a reset releases it,
 * and each path destroys the object of the power-up that ends.
 */
#include "endless/powerups/powerup_manager.h"

#include "endless/audio/sound_manager.h"
#include "endless/powerups/powerup.h"
#include "engine/core/engine.h"

namespace endless {

PowerupManager* PowerupManager::instance = nullptr;

void PowerupManager::Reflect(engine::TypeBuilder<PowerupManager>& t) {
  t.Property("activePowerup", &PowerupManager::active_powerup);
  t.Property("powerupsCollected", &PowerupManager::powerupsCollected);
  t.Operation("CancelAllPowerups", &PowerupManager::Reset);
  t.Static("ActivePowerup", &PowerupManager::ActivePowerup);
  t.Static("PowerupsCollected", &PowerupManager::PowerupsCollected);
}

void PowerupManager::Awake() {
  instance = this;
  activePowerup = nullptr;
}

void PowerupManager::OnDestroy() {
  // A newer manager may already have taken the slot, so only the current holder clears it.
  if (instance == this) instance = nullptr;
}

Powerup* PowerupManager::ActivePowerup() {
  return instance ? instance->activePowerup.get() : nullptr;
}

void PowerupManager::OnPowerupCollected(Powerup* powerup) {
  if (instance && powerup) instance->Collect(powerup);
}

void PowerupManager::OnPowerupCompleted(Powerup* powerup) {
  if (instance && powerup) instance->Complete(powerup);
}

int PowerupManager::PowerupsCollected() {
  return instance ? instance->powerupsCollected : 0;
}

void PowerupManager::CancelAllPowerups() {
  if (instance) instance->Reset();
}

void PowerupManager::Collect(Powerup* powerup) {
  // Without this check, collecting the active power-up again would cancel and destroy it and then
  // start it.
  if (activePowerup == powerup) return;
  if (Powerup* previous = activePowerup.get()) {
    previous->Cancel();
    engine().Destroy(previous->game_object());
  }
  SoundManager::PlaySfx(powerup->collectedSfx);
  // Set before ApplyPowerup, because an instant kind such as BonusCredits completes inside that
  // call, and Complete must find it active to clear it.
  activePowerup = powerup;
  ++powerupsCollected;
  powerup->ApplyPowerup();
}

void PowerupManager::Complete(Powerup* powerup) {
  // A late completion from a replaced power-up leaves the current one active, yet its own object
  // is still destroyed.
  if (activePowerup == powerup) activePowerup.reset();
  engine().Destroy(powerup->game_object());
}

void PowerupManager::Reset() {
  Powerup* active = activePowerup.get();
  activePowerup.reset();
  if (!active) return;
  active->Cancel();
  engine().Destroy(active->game_object());
}

}  // namespace endless
