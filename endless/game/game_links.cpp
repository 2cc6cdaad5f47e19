#include "endless/game/game_links.h"

#include "engine/core/registry.h"

namespace endless::game_links {
namespace {

float ReadFloat(engine::Component& c, std::string_view member) {
  engine::Value v;
  return c.type().ReadMember(c, member, v) && v.is_number() ? static_cast<float>(v.as_float())
                                                             : 0.0f;
}

bool ReadBool(engine::Component& c, std::string_view member) {
  engine::Value v;
  return c.type().ReadMember(c, member, v) && v.is_bool() && v.as_bool();
}

// Calls `operation` on the first component of `type_name` in the scene, if any.
void CallOnOne(engine::Engine& engine, std::string_view type_name, std::string_view operation,
               const engine::Value& arg = {}) {
  if (engine::Component* c = FindOne(engine, type_name)) engine.Call(*c, operation, arg);
}

}  // namespace

engine::Component* FindOne(engine::Engine& engine, std::string_view type_name) {
  for (engine::Component* c : engine.FindObjectsOfType<engine::Component>(true))
    if (c->type().name() == type_name) return c;
  return nullptr;
}

CraftMotion ReadCraft(engine::Component& craft) {
  CraftMotion m;
  m.steer = ReadFloat(craft, "steer");
  m.forward_speed =
      ReadBool(craft, "crashed") ? 0.0f : ReadFloat(craft, "speed") * ReadFloat(craft, "speedMultiplier");
  return m;
}

void ResetCraft(engine::Component& craft) { craft.engine().Call(craft, "Reset"); }

float TotalDistance(engine::Component& level) { return ReadFloat(level, "totalDistance"); }

void ResetLevel(engine::Component& level) { level.engine().Call(level, "Reset"); }

void StartLevelSection(engine::Component& level) {
  engine::Value index;
  if (level.type().ReadMember(level, "startSectionIndex", index) && index.is_int())
    level.engine().Call(level, "SetCurrentSectionIndex", index);
}

void PlaySfx(engine::Engine& engine, const std::string& name) {
  CallOnOne(engine, "SoundManager", "PlaySfx", name);
}
void PlayMusic(engine::Engine& engine, const std::string& name) {
  CallOnOne(engine, "SoundManager", "PlayMusic", name);
}
void PauseMusic(engine::Engine& engine, float fade_time) {
  CallOnOne(engine, "SoundManager", "PauseMusic", fade_time);
}
void UnpauseMusic(engine::Engine& engine) { CallOnOne(engine, "SoundManager", "UnpauseMusic"); }

void CancelAllPowerups(engine::Engine& engine) {
  CallOnOne(engine, "PowerupManager", "CancelAllPowerups");
}

std::vector<engine::Component*> StoreItems(engine::Engine& engine) {
  std::vector<engine::Component*> items;
  for (engine::Component* c : engine.FindObjectsOfType<engine::Component>(true)) {
    engine::Value id;
    if (c->type().ReadMember(*c, "itemID", id) && c->type().FindOperation("OnGameStarted"))
      items.push_back(c);
  }
  return items;
}

std::string StoreItemId(engine::Component& item) {
  engine::Value id;
  return item.type().ReadMember(item, "itemID", id) && id.is_string() ? id.as_string() : "";
}

void StoreItemGameStarted(engine::Component& item) { item.engine().Call(item, "OnGameStarted"); }

void StoreItemRemoveFromInventory(engine::Component& item) {
  item.engine().Call(item, "RemoveFromInventory");
}

}  // namespace endless::game_links
