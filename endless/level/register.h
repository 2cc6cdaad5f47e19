// Registers the level generator, its section kinds and the section reactions.
#pragma once

namespace endless::level {
void RegisterComponents();
}
