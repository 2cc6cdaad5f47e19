/*
 * Climbs the transform parents and tests components with dynamic_cast; where one object holds
 * several matches, the earliest in components() order is returned.
 */
#include "engine/vehicle/telemetry_lookup.h"

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/vehicle/drive_telemetry.h"

namespace engine::vehicle {

DriveTelemetry* FindDriveTelemetry(const GameObject* object) {
  for (const Transform* t = object ? &object->transform() : nullptr; t; t = t->parent())
    for (const auto& c : t->game_object()->components())
      if (auto* d = dynamic_cast<DriveTelemetry*>(c.get())) return d;
  return nullptr;
}

}  // namespace engine::vehicle
