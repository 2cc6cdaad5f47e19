// Registers the tween engine's components (the runner).
#pragma once

namespace SimpleTween {
void RegisterComponents();
}
