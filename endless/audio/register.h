// Registers the endless-run mode's sound manager.
#pragma once

namespace endless::audio {
void RegisterComponents();
}
