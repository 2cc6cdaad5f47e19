/*
 * Turns the brake reading into object activation: Start finds the telemetry, settles which objects
 * are the lamps and forces them off, then Update polls and calls Switch only on a change.
 */
#include "engine/vehicle/brake_light.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/vehicle/drive_telemetry.h"
#include "engine/vehicle/telemetry_lookup.h"

namespace engine::vehicle {

void BrakeLight::Reflect(TypeBuilder<BrakeLight>& t) {
  t.Field("lights", &BrakeLight::lights);
  t.Property("lit", &BrakeLight::lit);
}

void BrakeLight::Start() {
  telemetry_ = FindDriveTelemetry(game_object());
  if (!telemetry_)
    log::Warning("BrakeLight on " + game_object()->Path() +
                 ": no DriveTelemetry on it or its parents; lamps stay off");
  // Deactivating this object or a parent would also stop Update, so nothing here could light the
  // lamps again.
  if (lights && transform()->IsChildOf(&lights->transform())) {
    log::Error("BrakeLight on " + game_object()->Path() +
               ": lights may not be this object or a parent; switching its children");
    lights = nullptr;
  }
  // Forced, because lit_ already starts false: Update would see no change and leave lamps that
  // were set active burning.
  Switch(false);
}

void BrakeLight::Update() {
  const bool on = telemetry_ && telemetry_->telemetry_brake() > 0;
  if (on != lit_) Switch(on);
}

void BrakeLight::Switch(bool on) {
  lit_ = on;
  if (lights) {
    lights->SetActive(on);
    return;
  }
  for (Transform* c : transform()->children()) c->game_object()->SetActive(on);
}

}  // namespace engine::vehicle
