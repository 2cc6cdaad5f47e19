// Registers every component type of the engine and the game with the Registry.
// Called once at start-up, before any scene is parsed.
#pragma once

namespace app {
void RegisterComponents();
}
