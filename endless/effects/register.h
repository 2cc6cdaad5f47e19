// Registers the endless-run mode's small effects (UVScroller, RandomScaler, SlideMotion).
#pragma once

namespace endless::effects {
void RegisterComponents();
}
