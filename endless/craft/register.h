// Registers the player's craft and declares the collision layer of the power-ups.
#pragma once

namespace endless::craft {
void RegisterComponents();
}
