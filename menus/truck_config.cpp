/*
 * Keeps a garage panel's labels in step with what the preference store says about its truck. On
 * enable, a truck the store does not know yet gets its keys from the component's fields. Ownership
 * and selection are then read back from the store, while number, levels and price are shown from
 * the fields. The two operations change only fields and labels, so a purchase or selection has to
 * reach the store separately, or the next enable shows the old state.
 */
#include "menus/truck_config.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/widget_helpers.h"
#include "state/keys.h"
#include "state/saved_state.h"

using state::TruckKey;
namespace truck_key = state::truck_key;

void Truck_config::Reflect(engine::TypeBuilder<Truck_config>& t) {
  t.Field("truckid", &Truck_config::truckid);
  t.Field("t_accelaration", &Truck_config::t_accelaration);
  t.Field("t_topspeed", &Truck_config::t_topspeed);
  t.Field("t_brake", &Truck_config::t_brake);
  t.Field("t_handling", &Truck_config::t_handling);
  t.Field("t_price", &Truck_config::t_price);
  t.Field("t_available", &Truck_config::t_available);
  t.Field("t_selected", &Truck_config::t_selected);
  t.Operation("OnTruckbuy", &Truck_config::OnTruckbuy);
  t.Operation("OnTruckSelect", &Truck_config::OnTruckSelect);
}

// The label is looked up by path: a panel named "truck2" and the child "price Text" give
// "truck2/price Text", so renaming either object breaks the match.
void Truck_config::Label(const std::string& child, const std::string& text) {
  engine::ui::SetLabel(engine().Find(game_object()->name() + "/" + child), text);
}

void Truck_config::OnEnable() {
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  const int n = truckid;
  engine::log::Info("current truck_no" + std::to_string(n));
  // The bare truck key marks the truck as seeded. Once it exists the block is skipped, so a stored
  // purchase or selection is not overwritten by the fields' starting values.
  if (!prefs.HasKey(TruckKey(n))) {
    prefs.SetInt(TruckKey(n), n);
    prefs.SetInt(TruckKey(n, truck_key::kAcceleration), t_accelaration);
    prefs.SetInt(TruckKey(n, truck_key::kTopSpeed), t_topspeed);
    prefs.SetInt(TruckKey(n, truck_key::kBrake), t_brake);
    prefs.SetInt(TruckKey(n, truck_key::kHandling), t_handling);
    prefs.SetInt(TruckKey(n, truck_key::kPrice), t_price);
    prefs.SetString(TruckKey(n, truck_key::kAvailable), state::BoolText(t_available));
    prefs.SetString(TruckKey(n, truck_key::kSelected), state::BoolText(t_selected));
  }
  Label("truckno_text", "TRUCK No : " + std::to_string(n));
  Label("accelaration Text", "* Accelaration : Level " + std::to_string(t_accelaration));
  Label("topspeed Text", "* Top Speed : Level " + std::to_string(t_topspeed));
  Label("brake Text", "* Brake : Level " + std::to_string(t_brake));
  Label("handling Text", "* Handling : Level " + std::to_string(t_handling));
  Label("price Text", "Price : $" + std::to_string(t_price));
  // The price has just been written above and is blanked again for an owned truck. The stored
  // selection is looked up only when the truck is owned.
  if (state::IsTrue(prefs.GetString(TruckKey(n, truck_key::kAvailable)))) {
    t_available = true;
    Label("price Text", "");
    Label("available Text", "AVAILABLE");
    if (state::IsTrue(prefs.GetString(TruckKey(n, truck_key::kSelected)))) {
      t_selected = true;
      Label("selected Text", "SELECTED");
    } else {
      t_selected = false;
      Label("selected Text", "");
    }
  } else {
    t_available = false;
    Label("available Text", "BUY THIS TRUCK");
    Label("selected Text", "");
  }
}

void Truck_config::OnTruckbuy() {
  t_available = true;
  Label("price Text", "");
  Label("available Text", "AVAILABLE");
  Label("selected Text", t_selected ? "SELECTED" : "");
}

void Truck_config::OnTruckSelect() {
  t_selected = true;
  Label("selected Text", "SELECTED");
}
