// Registers the race subsystem's components.
#pragma once

namespace race {
void RegisterComponents();
}
