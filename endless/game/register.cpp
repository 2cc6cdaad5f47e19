/*
 * Makes GameManager known to the process-wide component registry.
 */
#include "endless/game/register.h"

#include "endless/game/game_manager.h"

namespace endless::game {

void RegisterComponents() { engine::Registry::Global().Add<GameManager>(); }

}  // namespace endless::game
