#include "race/register.h"

#include "race/game_man.h"

namespace race {

void RegisterComponents() { engine::Registry::Global().Add<Game_man>(); }

}  // namespace race
