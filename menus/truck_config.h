// Truck_config: one truck panel of the garage. Each time the panel becomes visible it seeds
// the truck's keys on first use and shows the truck's number, levels, price and ownership;
// the menu controller tells it about purchases and selections ("OnTruckbuy",
// "OnTruckSelect"). Labels are found by the panel's name and a child name. Main thread only.
#pragma once

#include <string>

#include "engine/core/registry.h"

class Truck_config : public engine::Component {
  ENGINE_COMPONENT(Truck_config)
 public:
  int truckid = 0;
  int t_accelaration = 1;
  int t_topspeed = 1;
  int t_brake = 1;
  int t_handling = 1;
  int t_price = 1;
  bool t_available = false;
  bool t_selected = false;

  void OnTruckbuy();
  void OnTruckSelect();
  void OnEnable() override;

 private:
  void Label(const std::string& child, const std::string& text);
};
