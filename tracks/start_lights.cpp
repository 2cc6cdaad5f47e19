#include "tracks/start_lights.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/components.h"
#include "tracks/circuit_track.h"

namespace tracks {

void StartLights::Reflect(engine::TypeBuilder<StartLights>& t) {
  t.Field("circuit", &StartLights::circuit);
  t.Field("red", &StartLights::red);
  t.Field("yellow", &StartLights::yellow);
  t.Field("green", &StartLights::green);
  t.Property("redLit", &StartLights::red_lit);
  t.Property("yellowLit", &StartLights::yellow_lit);
  t.Property("greenLit", &StartLights::green_lit);
}

bool StartLights::lit(int i) const {
  engine::render::MeshRenderer* r = lamp(i);
  return r && r->enabled();
}

void StartLights::Start() {
  if (!circuit || !circuit->built()) {
    engine::log::Error("StartLights on \"" + game_object()->Path() +
                       "\": no built circuit to light");
    return;
  }
  static const char* kLamps[3] = {"start gantry/red light", "start gantry/yellow light",
                                  "start gantry/green light"};
  for (int i = 0; i < 3; ++i) {
    engine::Transform* t = circuit->transform()->Find(kLamps[i]);
    lamps_[i] = t ? t->game_object()->GetComponent<engine::render::MeshRenderer>() : nullptr;
    if (!lamps_[i]) {
      engine::log::Error(std::string("StartLights: the circuit has no lamp \"") + kLamps[i] + "\"");
      return;
    }
  }
}

void StartLights::LateUpdate() {
  engine::GameObject* signals[3] = {red.get(), yellow.get(), green.get()};
  for (int i = 0; i < 3; ++i) {
    if (!lamps_[i]) continue;
    const bool on = signals[i] && signals[i]->active_self();
    if (lamps_[i]->enabled() != on) lamps_[i]->set_enabled(on);
  }
}

}  // namespace tracks
