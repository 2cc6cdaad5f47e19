/*
 * Adds the ten menu component types to the global registry, one call per type. A new menu
 * component needs its header included above and its own line here, beside the Reflect function
 * that describes its members.
 */
#include "menus/register.h"

#include "menus/camera_scaler.h"
#include "menus/frame_rate_setting.h"
#include "menus/garage_showcase.h"
#include "menus/graphics_quality.h"
#include "menus/menuman.h"
#include "menus/race_objectives.h"
#include "menus/screen_switch.h"
#include "menus/show_on_mobile.h"
#include "menus/textanimtry.h"
#include "menus/truck_config.h"

namespace menus {

void RegisterComponents() {
  auto& r = engine::Registry::Global();
  r.Add<Menuman>();
  r.Add<RaceObjectives>();
  r.Add<Truck_config>();
  r.Add<Textanimtry>();
  r.Add<CameraScaler>();
  r.Add<GarageShowcase>();
  r.Add<ScreenSwitch>();
  r.Add<ShowOnMobile>();
  r.Add<GraphicsQuality>();
  r.Add<FrameRateSetting>();
}

}  // namespace menus
