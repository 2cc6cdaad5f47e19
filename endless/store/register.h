// Registers the store components of the endless-run mode.
#pragma once

namespace endless::store {
void RegisterComponents();
}
