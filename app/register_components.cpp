/*
 * Runs the registration function of each engine and game layer in one fixed order, leaving the
 * list of component types to the layers themselves.
 */
#include "app/register_components.h"

#include "ads/register.h"
#include "endless/register.h"
#include "engine/audio/register_components.h"
#include "engine/input/register_components.h"
#include "engine/physics/register_components.h"
#include "engine/render/register_components.h"
#include "engine/ui/register_components.h"
#include "engine/vehicle/register_components.h"
#include "menus/register.h"
#include "race/register.h"
#include "tracks/register_components.h"
#include "vehicles/register.h"

namespace app {

void RegisterComponents() {
  // Engine layers first: game components and companions add engine types at run time.
  engine::render::RegisterComponents();
  engine::ui::RegisterComponents();
  engine::input::RegisterComponents();
  engine::audio::RegisterComponents();
  engine::physics::RegisterComponents();
  // The last engine layer; a new one belongs above the game layers that start below.
  engine::vehicle::RegisterComponents();
  tracks::RegisterComponents();
  vehicles::RegisterComponents();
  race::RegisterComponents();
  menus::RegisterComponents();
  // From namespace app this finds the game's top-level ads, not engine::ads.
  ads::RegisterComponents();
  endless::RegisterComponents();
}

}  // namespace app
