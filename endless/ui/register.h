// Registers the endless-run mode's screens, screen stack, HUD and info pop-up.
#pragma once

namespace endless::ui {
void RegisterComponents();
}
