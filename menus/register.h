// Registers the menu subsystem's components.
#pragma once

namespace menus {
void RegisterComponents();
}
