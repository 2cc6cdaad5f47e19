#include "app/register_components.h"

namespace app {

void RegisterComponents() {
  // Each subsystem adds its registration call here as it lands.
}

}  // namespace app
