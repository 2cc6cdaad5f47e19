// Registers the advertising subsystem's components.
#pragma once

namespace ads {
void RegisterComponents();
}
