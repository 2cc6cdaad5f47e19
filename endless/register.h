// Registers the endless-run mode's components with the engine's registry.
#pragma once

namespace endless {
void RegisterComponents();
}
