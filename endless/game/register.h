// Registers the endless-run mode's game manager.
#pragma once

namespace endless::game {
void RegisterComponents();
}
