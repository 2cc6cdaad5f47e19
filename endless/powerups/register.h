// Registers the power-up components of the endless-run mode and its "Powerup" layer.
#pragma once

namespace endless::powerups {
void RegisterComponents();
}
