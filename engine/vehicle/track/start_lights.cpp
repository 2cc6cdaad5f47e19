/*
 * Makes three lamps on a circuit follow three signal objects. Start looks up the lamp renderers by
 * path and keeps them in lamps_, and LateUpdate then switches each one to match the active flag of
 * its signal.
 */
#include "engine/vehicle/track/start_lights.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/components.h"
#include "engine/vehicle/track/circuit_track.h"

namespace engine::vehicle::track {

void StartLights::Reflect(TypeBuilder<StartLights>& t) {
  t.Field("circuit", &StartLights::circuit);
  t.Field("red", &StartLights::red);
  t.Field("yellow", &StartLights::yellow);
  t.Field("green", &StartLights::green);
  t.Property("redLit", &StartLights::red_lit);
  t.Property("yellowLit", &StartLights::yellow_lit);
  t.Property("greenLit", &StartLights::green_lit);
}

bool StartLights::lit(int i) const {
  render::MeshRenderer* r = lamp(i);
  return r && r->enabled();
}

void StartLights::Start() {
  // The lamps are looked up beneath the circuit's transform, so the circuit has to be built before
  // this runs.
  if (!circuit || !circuit->built()) {
    log::Error("StartLights on \"" + game_object()->Path() + "\": no built circuit to light");
    return;
  }
  static const char* kLamps[3] = {"start gantry/red light", "start gantry/yellow light",
                                  "start gantry/green light"};
  for (int i = 0; i < 3; ++i) {
    Transform* t = circuit->transform()->Find(kLamps[i]);
    lamps_[i] = t ? t->game_object()->GetComponent<render::MeshRenderer>() : nullptr;
    // The first missing lamp ends the search: without a yellow one, red still follows its signal
    // but green is not looked up.
    if (!lamps_[i]) {
      log::Error(std::string("StartLights: the circuit has no lamp \"") + kLamps[i] + "\"");
      return;
    }
  }
}

void StartLights::LateUpdate() {
  // The order must match kLamps, since one index pairs a signal with its lamp.
  GameObject* signals[3] = {red.get(), yellow.get(), green.get()};
  for (int i = 0; i < 3; ++i) {
    if (!lamps_[i]) continue;
    // An unset signal counts as off, so its lamp is kept dark.
    const bool on = signals[i] && signals[i]->active_self();
    if (lamps_[i]->enabled() != on) lamps_[i]->set_enabled(on);
  }
}

}  // namespace engine::vehicle::track
