// CameraScaler: sizes the orthographic camera of its object from the screen width (width in
// pixels / 3.5), at start and again whenever R goes down.
#pragma once

#include "engine/core/registry.h"

class CameraScaler : public engine::Component {
  ENGINE_COMPONENT(CameraScaler)
 public:
  static constexpr float kDivisor = 3.5f;
  void Start() override;
  void Update() override;

 private:
  void Apply();
};
