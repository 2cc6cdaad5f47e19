/*
 * Start and a press of R share Apply, which reads the engine's current screen size on each call.
 */
#include "menus/camera_scaler.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input_system.h"
#include "engine/render/components.h"

void CameraScaler::Reflect(engine::TypeBuilder<CameraScaler>&) {}

void CameraScaler::Apply() {
  // A screen 1920 pixels wide gives 1920 / 3.5, about 548.6; without a camera on this object
  // nothing changes.
  if (auto* cam = GetComponent<engine::render::Camera>())
    cam->orthographic_size = static_cast<float>(engine().screen().width) / kDivisor;
}

void CameraScaler::Start() {
  Apply();
}

void CameraScaler::Update() {
  engine::input::InputSystem* input = engine::input::InputSystem::Of(engine());
  // Without an input system there is no key to read, so Update returns.
  if (!input || !input->GetKeyDown(engine::input::Key::kR)) return;
  const engine::Screen& s = engine().screen();
  engine::log::Info(std::to_string(s.width) + " x " + std::to_string(s.height) + " @ 60Hz");
  engine::log::Info(std::to_string(s.width));
  engine::log::Info(std::to_string(s.height));
  Apply();
}
