/*
 * Each physics step becomes one Move call on the CarController that Awake cached; without a
 * controller, the step does nothing.
 */
#include "vehicles/car_user_control.h"

#include "engine/input/input_system.h"
#include "engine/input/virtual_input.h"
#include "vehicles/car_controller.h"

using engine::input::VirtualInput;

void CarUserControlmy::Reflect(engine::TypeBuilder<CarUserControlmy>&) {}

void CarUserControlmy::Awake() { m_Car = GetComponent<CarController>(); }

void CarUserControlmy::FixedUpdate() {
  if (!m_Car) return;
  // All three inputs are read every step, also while the truck is held.
  float w = VirtualInput::Of(engine()).GetWheelAxis(kWheelName);
  // The input system may be absent; the key axis then counts as 0 and the wheel alone steers.
  engine::input::InputSystem* input = engine::input::InputSystem::Of(engine());
  float h = input ? input->GetAxis("Horizontal") : 0.0f;
  float v = VirtualInput::Of(engine()).GetAxis("Vertical");
  // The steering sum is not clamped here: wheel 0.8 plus key 1.0 reaches Move as 1.8.
  if (m_Car->candrive)
    m_Car->Move(w + h, v, v, 0);
  else
    m_Car->Move(0, 0, 0, 1);
}

void CarUserControl::Reflect(engine::TypeBuilder<CarUserControl>&) {}

void CarUserControl::Awake() { m_Car = GetComponent<CarController>(); }

void CarUserControl::FixedUpdate() {
  if (!m_Car) return;
  float h = VirtualInput::Of(engine()).GetAxis("Horizontal");
  float v = VirtualInput::Of(engine()).GetAxis("Vertical");
  m_Car->Move(h, v, v, 0);
}
