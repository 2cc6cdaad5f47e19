#include "endless/game/game_links.h"

#include "engine/core/registry.h"

namespace endless::game_links {
namespace {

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
