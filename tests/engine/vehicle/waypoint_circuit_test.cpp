#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/vehicle/waypoint_circuit.h"

namespace engine::vehicle {
namespace {

// A square circuit of side 100 with waypoints at the corners and mid-sides.
class Circuit : public ::testing::Test {
 protected:
  void SetUp() override {
    Registry::Global().Add<WaypointCircuit>();
    GameObject* route = engine.CreateDetached("route", nullptr, nullptr);
    circuit = route->AddComponent<WaypointCircuit>();
    const Vec3 pts[] = {{0, 0, 0},   {50, 0, 0},   {100, 0, 0}, {100, 0, 50},
                        {100, 0, 100}, {50, 0, 100}, {0, 0, 100}, {0, 0, 50}};
    for (const Vec3& p : pts) {
      GameObject* w = engine.CreateObject("wp", route);
      w->transform().set_position(p);
      circuit->waypoints.push_back(&w->transform());
    }
    engine.Activate(route);
  }
  Engine engine;
  WaypointCircuit* circuit = nullptr;
};

TEST_F(Circuit, LengthIsCloseToThePolygon) {
  // The curve goes through every waypoint, rounding each corner about it.
  EXPECT_NEAR(circuit->length(), 400.0f, 20.0f);
}

TEST_F(Circuit, RoutePointsPassThroughTheWaypointsAndWrapEachLap) {
  float leg = circuit->length() / 8;
  for (int lap = 0; lap < 3; ++lap) {
    RoutePoint p = circuit->GetRoutePoint(lap * circuit->length());
    EXPECT_NEAR(p.position.x, 0, 0.01);
    EXPECT_NEAR(p.position.z, 0, 0.01);
  }
  // Travel runs from the first waypoint toward the second: +X.
  RoutePoint start = circuit->GetRoutePoint(leg / 2);
  EXPECT_GT(start.direction.x, 0.95f);
  EXPECT_NEAR(glm::length(start.direction), 1.0f, 1e-4);
  // Half way along the lap the route is near the far corner's side.
  RoutePoint half = circuit->GetRoutePoint(4 * leg);
  EXPECT_NEAR(half.position.x, 100, 6);
  EXPECT_NEAR(half.position.z, 100, 6);
  EXPECT_LT(half.direction.x, -0.5f);
}

TEST_F(Circuit, PositionsAreContinuousAlongTheRoute) {
  Vec3 prev = circuit->GetRoutePosition(0);
  for (float d = 0.5f; d < circuit->length() * 2; d += 0.5f) {
    Vec3 p = circuit->GetRoutePosition(d);
    EXPECT_LT(glm::length(p - prev), 0.75f) << d;
    prev = p;
  }
}

TEST_F(Circuit, NearestDistanceFindsWhereAPointLies) {
  float d = circuit->NearestDistance({50, 0, -3});
  EXPECT_NEAR(circuit->GetRoutePosition(d).x, 50, 1.0);
  EXPECT_NEAR(circuit->NearestDistance(circuit->GetRoutePosition(123)), 123, 0.5);
}

TEST_F(Circuit, NearestDistanceIsTheNearestPointOfTheWholeRoute) {
  // Points inside, on and well outside the circuit, corners included (where neighbouring
  // pieces of the curve are equally near): the answer is as near as the nearest of a fine
  // walk along the route.
  const float lap = circuit->length();
  for (float x = -40; x <= 140; x += 9.7f) {
    for (float z = -40; z <= 140; z += 11.3f) {
      const Vec3 p(x, 0.5f, z);
      float best = INFINITY;
      for (float d = 0; d < lap; d += 0.05f)
        best = std::min(best, glm::length(p - circuit->GetRoutePosition(d)));
      const float found = glm::length(p - circuit->GetRoutePosition(circuit->NearestDistance(p)));
      EXPECT_LT(found, best + 0.01f) << x << " " << z;
    }
  }
}

TEST_F(Circuit, NearestDistanceNearAHintAgreesWithTheWholeSearch) {
  const float lap = circuit->length();
  // Points on and beside the route, all round the lap and across its seam, with a hint a few
  // metres behind where the point is (a truck a frame later) and a hint from the far side.
  for (float d = 0; d < lap; d += 7.3f) {
    for (float side : {-5.0f, 0.0f, 4.0f}) {
      engine::vehicle::RoutePoint rp = circuit->GetRoutePoint(d);
      Vec3 p = rp.position + glm::normalize(glm::cross(Vec3(0, 1, 0), rp.direction)) * side;
      const float whole = circuit->NearestDistance(p);
      // The lap's start and end are the same place.
      auto apart = [&](float a) { return std::min(std::abs(a - whole), lap - std::abs(a - whole)); };
      EXPECT_LT(apart(circuit->NearestDistance(p, d - 3, 40)), 1e-3) << d << " " << side;
      EXPECT_LT(apart(circuit->NearestDistance(p, d + lap - 1.5f, 40)), 1e-3) << d;
      EXPECT_LT(apart(circuit->NearestDistance(p, d + lap / 2, 40)), 1e-3) << d;
    }
  }
}

TEST(CircuitEdges, EmptyAndTinyCircuitsAnswerWithoutFailing) {
  Registry::Global().Add<WaypointCircuit>();
  Engine engine;
  auto* c = engine.CreateObject("c")->AddComponent<WaypointCircuit>();
  EXPECT_EQ(c->length(), 0);
  EXPECT_EQ(c->GetRoutePosition(10), Vec3(0, 0, 0));
  EXPECT_EQ(c->NearestDistance({1, 0, 1}), 0);
  EXPECT_EQ(c->NearestDistance({1, 0, 1}, 5, 40), 0);
  GameObject* a = engine.CreateObject("a");
  GameObject* b = engine.CreateObject("b");
  b->transform().set_position({10, 0, 0});
  c->waypoints = {&a->transform(), &b->transform()};
  c->Rebuild();
  EXPECT_NEAR(c->length(), 20, 1e-4);
  EXPECT_NEAR(c->GetRoutePosition(15).x, 5, 1e-4);
}

}  // namespace
}  // namespace engine::vehicle
