/*
 * Counts down by the game clock while a separate scene clock drives the pulse, until i reaches -2
 * and updates stop.
 */
#include "menus/textanimtry.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/ui/graphic.h"

void Textanimtry::Reflect(engine::TypeBuilder<Textanimtry>& t) {
  t.Property("scale_val", &Textanimtry::scale_val);
  t.Property("nexttime", &Textanimtry::nexttime);
  t.Property("i", &Textanimtry::i);
}

void Textanimtry::Start() {
  numtext = GetComponent<engine::ui::Text>();
}

void Textanimtry::Update() {
  if (i < -1) return;
  const engine::Time& time = engine().time();
  double clock = time.time();
  if (clock > nexttime) {
    if (numtext) numtext->SetText(i >= 1 ? std::to_string(i) : "RACE");
    // Counts from the current frame, so a late frame delays later steps instead of bunching them.
    nexttime = static_cast<float>(clock + 1.0);
    --i;
  }
  float scale = 0;
  if (i != -2) {
    // Triangle wave of 2t with length 1: up over one half second, down over the next.
    float u = static_cast<float>(std::fmod(2.0 * time.scene_time(), 2.0));
    // At scene time 0.25 u is 0.5 and at 0.75 it is 1.5; both give scale 0.5.
    scale = u <= 1.0f ? u : 2.0f - u;
  }
  scale_val = scale;
  transform()->set_local_scale({scale, scale, scale});
}
