// Test components shared by the core tests: a recorder that logs every hook it receives.
#pragma once

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace engine::testing {

// Every hook appends "<object>:<Hook>" to one shared journal, so tests can assert order.
class Recorder : public Component {
  ENGINE_COMPONENT(Recorder)
 public:
  static std::vector<std::string>& Journal();
  static int CountOf(const std::string& entry);

  int hits = 0;
  int last_int = 0;
  float last_float = 0;
  std::string last_string;
  Transform* last_transform = nullptr;
  engine::Ref<GameObject> link;
  std::vector<engine::Ref<GameObject>> links;
  float speed = 1.5f;

  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationFocus(bool f) override { Note(f ? "Focus" : "Unfocus"); }

  void Ping() { ++hits; Note("Ping"); }
  void TakeInt(int v) { last_int = v; ++hits; }
  void TakeFloat(float v) { last_float = v; ++hits; }
  void TakeString(std::string v) { last_string = std::move(v); ++hits; }
  void TakeTransform(Transform* t) { last_transform = t; ++hits; }

 private:
  void Note(const char* hook) { Journal().push_back(game_object()->name() + ":" + hook); }
};

// A second type with an operation of the same name, to check delivery to several types.
class Listener : public Component {
  ENGINE_COMPONENT(Listener)
 public:
  int pings = 0;
  void Ping() { ++pings; }
};

// A component without any per-frame hook, to check it stays off the frame lists.
class Quiet : public Component {
  ENGINE_COMPONENT(Quiet)
 public:
  int value = 0;
};

void RegisterTestComponents();

}  // namespace engine::testing
