// StartLights: drives the start gantry's lamps from three signal objects. The gantry and its
// lamps ("red light", "yellow light", "green light") are built by the CircuitTrack when the
// scene wakes, so scene settings cannot refer to them; the race code switches the signal
// objects on and off instead (SetActive), and each lamp shines while its signal is active.
// A missing circuit or gantry logs one error; the signals then light nothing. Main thread only.
#pragma once

#include "engine/core/registry.h"

namespace engine::render {
class MeshRenderer;
}

namespace tracks {

class CircuitTrack;

class StartLights : public engine::Component {
  ENGINE_COMPONENT(StartLights)
 public:
  engine::Ref<CircuitTrack> circuit;       // "circuit": the track whose gantry shows the lights
  engine::Ref<engine::GameObject> red;     // "red": the signal object for the red lamp
  engine::Ref<engine::GameObject> yellow;  // "yellow"
  engine::Ref<engine::GameObject> green;   // "green"

  // The gantry lamp a signal drives (0 red, 1 yellow, 2 green); null before Start or when
  // the gantry is missing.
  engine::render::MeshRenderer* lamp(int i) const { return i >= 0 && i < 3 ? lamps_[i] : nullptr; }
  // A gantry lamp is shining (0 red, 1 yellow, 2 green).
  bool lit(int i) const;
  bool red_lit() const { return lit(0); }
  bool yellow_lit() const { return lit(1); }
  bool green_lit() const { return lit(2); }

  // Finds the gantry lamps.
  void Start() override;
  // Lights each lamp whose signal is active, after the frame's game code has switched them.
  void LateUpdate() override;

 private:
  engine::render::MeshRenderer* lamps_[3] = {nullptr, nullptr, nullptr};
};

}  // namespace tracks
