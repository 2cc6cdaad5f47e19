#include "app/register_components.h"

#include "engine/input/register_components.h"
#include "engine/ui/register_components.h"

namespace app {

void RegisterComponents() {
  // Each subsystem adds its registration call here as it lands.
  engine::input::RegisterComponents();
  engine::ui::RegisterComponents();
}

}  // namespace app
