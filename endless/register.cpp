#include "endless/register.h"

#include "endless/audio/register.h"
#include "endless/craft/register.h"
#include "endless/effects/register.h"
#include "endless/game/register.h"
#include "endless/level/register.h"
#include "endless/powerups/register.h"
#include "endless/store/register.h"
#include "endless/tween/register.h"
#include "endless/ui/register.h"

namespace endless {

// Each part of the mode registers its own types; the order does not matter.
void RegisterComponents() {
  level::RegisterComponents();
  craft::RegisterComponents();
  SimpleTween::RegisterComponents();
  audio::RegisterComponents();
  effects::RegisterComponents();
  game::RegisterComponents();
  ui::RegisterComponents();
  powerups::RegisterComponents();
  store::RegisterComponents();
}

}  // namespace endless
