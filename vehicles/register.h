// Registers the vehicle subsystem's components.
#pragma once

namespace vehicles {
void RegisterComponents();
}
