// Telemetry lookup: how a truck's companions find the DriveTelemetry of their truck.
//
// The drive model sits on the truck's root object and companions sit on its children (the
// cab, a wheel, the dashboard), so the search looks at the object itself, then each parent
// in turn, and takes the first component that implements DriveTelemetry.
// Main thread only.
#pragma once

namespace engine {
class GameObject;
}

namespace engine::vehicle {

class DriveTelemetry;

// The first component implementing DriveTelemetry on `object` or its nearest parent that
// has one; nullptr when none (or when `object` is null). Walks the hierarchy once.
DriveTelemetry* FindDriveTelemetry(const GameObject* object);

}  // namespace engine::vehicle
