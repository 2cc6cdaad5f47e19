// Textanimtry: the pulsing start countdown label: "3", "2", "1", "RACE", a step a second on
// the game clock, its size pulsing once a second, then it vanishes (scale 0) for good.
#pragma once

#include "engine/core/registry.h"

namespace engine::ui {
class Text;
}

class Textanimtry : public engine::Component {
  ENGINE_COMPONENT(Textanimtry)
 public:
  engine::Ref<engine::ui::Text> numtext;
  float scale_val = 1;
  float nexttime = 0;
  int i = 3;

  void Start() override;
  void Update() override;
};
