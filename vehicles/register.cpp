/*
 * Adds the four vehicle component types to the engine's global registry, with one Add call per
 * type.
 */
#include "vehicles/register.h"

#include "vehicles/car_ai_control.h"
#include "vehicles/car_controller.h"
#include "vehicles/car_user_control.h"

namespace vehicles {

void RegisterComponents() {
  auto& r = engine::Registry::Global();
  r.Add<CarController>();
  r.Add<CarAIControl>();
  r.Add<CarUserControlmy>();
  r.Add<CarUserControl>();
}

}  // namespace vehicles
