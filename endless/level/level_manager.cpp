/*
 * Keeps a strip of floor ahead of a craft that stays put. Update makes rows until the next row
 * position reaches the horizon, then Scroll shifts the blocks and that position together, which
 * keeps later rows in line with earlier ones. GenerateBlocks takes a row from the current section,
 * hands over to the next section when it completes and drops the oldest blocks over the limit. The
 * sections are collected on first use, whichever method comes first.
 */
#include "endless/level/level_manager.h"

#include <cmath>
#include <string>

#include "endless/craft/player_control.h"
#include "endless/level/links.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/components.h"

namespace endless {

void LevelManager::Reflect(engine::TypeBuilder<LevelManager>& t) {
  t.Field("startSectionIndex", &LevelManager::startSectionIndex);
  t.Field("horizonDist", &LevelManager::horizonDist);
  t.Field("horizonWidth", &LevelManager::horizonWidth);
  t.Field("currentScrollPos", &LevelManager::currentScrollPos);
  t.Field("currentScrollX", &LevelManager::currentScrollX);
  t.Field("currentSection", &LevelManager::currentSection);
  t.Field("totalDistance", &LevelManager::totalDistance);
  t.Property("blocks", &LevelManager::Blocks);
  t.Property("levelSections", &LevelManager::Sections);
  t.Property("TotalDistance", &LevelManager::TotalDistance);
  t.Operation("Reset", &LevelManager::Reset);
  t.Operation("StartGame", &LevelManager::StartGame);
  t.Operation("SetCurrentSectionIndex", &LevelManager::SetCurrentSectionIndex);
  t.Operation("SetTotalDistance", &LevelManager::SetTotalDistance);
}

std::vector<engine::GameObject*> LevelManager::Blocks() const {
  std::vector<engine::GameObject*> out;
  for (const auto& b : blocks) out.push_back(b.get());
  return out;
}

std::vector<engine::GameObject*> LevelManager::Sections() const {
  std::vector<engine::GameObject*> out;
  for (const auto& s : levelSections) out.push_back(s ? s->game_object() : nullptr);
  return out;
}

// Halving in integers makes the count odd, so there is a middle column with equal numbers on
// either side. A width of 300 gives ceil(4.69) = 5 and 5 blocks; 256 gives 4 and still 5.
int LevelManager::BlocksPerRow() const {
  const int columns = static_cast<int>(std::ceil(horizonWidth * 0.015625f));
  return 2 * (columns / 2) + 1;
}

// A horizon of 300 gives ceil(5.19) = 6 rows, so 30 blocks at 5 a row. The limit counts blocks,
// not rows, so cells left empty let older rows live longer.
int LevelManager::BlockLimit() const {
  const int keep = static_cast<int>(std::ceil(horizonDist * 0.015625f + 0.5f));
  return keep * BlocksPerRow();
}

// The list is taken once; sections added to the hierarchy later are not picked up.
void LevelManager::FindSections() {
  if (sections_found_) return;
  sections_found_ = true;
  levelSections.clear();
  for (LevelSection* s : game_object()->GetComponentsInChildren<LevelSection>())
    levelSections.push_back(s);
}

void LevelManager::Start() {
  FindSections();
  // Every block template is expanded now, while the scene starts, not at its first row.
  for (const auto& s : levelSections)
    if (s)
      for (const Template* t : s->Templates())
        if (*t) engine::scene_format::PrepareInstances(*t->get());
  // The fog follows horizonDist only here, so a later change of the horizon does not move it.
  for (engine::render::RenderSettings* s :
       engine().FindObjectsOfType<engine::render::RenderSettings>())
    s->fog_end = horizonDist;
}

void LevelManager::Reset() {
  FindSections();
  currentSection = 0;
  totalDistance = 0;
  currentScrollPos = 0;
  currentScrollX = 0;
  for (const auto& s : levelSections)
    if (s) s->Reset();
  for (const auto& b : blocks) engine().Destroy(b.get());
  blocks.clear();
}

void LevelManager::StartGame() {
  Reset();
  SetCurrentSectionIndex(startSectionIndex);
}

// An index outside the list is stored without a notice; GenerateBlocks then reports it and falls
// back to section 0. The section's own row counters are not touched here.
void LevelManager::SetCurrentSectionIndex(int idx) {
  FindSections();
  currentSection = idx;
  if (idx >= 0 && idx < static_cast<int>(levelSections.size()) && levelSections[idx])
    engine().SendMessage(levelSections[idx]->game_object(), "OnSectionStarted");
}

void LevelManager::GenerateBlocks() {
  FindSections();
  const int count = static_cast<int>(levelSections.size());
  if (currentSection < 0 || currentSection >= count) {
    // A section index outside the array is a scene set-up fault: one line, then section 0.
    engine::log::Error("LevelManager: no section " + std::to_string(currentSection) + " of " +
                       std::to_string(count) + "; using section 0");
    currentSection = 0;
  }
  LevelSection* section = levelSections[currentSection].get();
  if (!section) return;  // destroyed under the generator: nothing to make rows from
  // Must agree with BlocksPerRow, on which BlockLimit relies: 300 gives 5 / 2 = 2, so i runs from
  // -2 to 2.
  const int half = static_cast<int>(std::ceil(horizonWidth * 0.015625f)) / 2;
  // Comes before the cells because a section settles here what the whole row shares, such as
  // RandomSection's shift.
  section->StartNewBlockRow(currentScrollPos);
  for (int i = -half; i <= half; ++i) {
    engine::GameObject* block = section->GenerateBlock(
        static_cast<float>(i) * kBlockSize + currentScrollX, currentScrollPos);
    if (!block) continue;
    section->SpawnPowerups(block);
    blocks.push_back(block);
  }
  if (section->IsCompleted()) {
    // Reset before the handover, so the section begins at its first row on its next turn, even
    // when it follows itself.
    section->Reset();
    int next = currentSection + 1;
    // With four sections and a start index of 1 the order is 1, 2, 3, 1. With a single section
    // that index is out of range, so section 0 repeats.
    if (next == count) next = startSectionIndex;
    if (next < 0 || next >= count) {
      engine::log::Error("LevelManager: startSectionIndex " + std::to_string(startSectionIndex) +
                         " is not a section of " + std::to_string(count) + "; using section 0");
      next = 0;
    }
    SetCurrentSectionIndex(next);
  }
  currentScrollPos += kBlockSize;
  const size_t limit = static_cast<size_t>(BlockLimit());
  if (blocks.size() > limit) {
    const size_t excess = blocks.size() - limit;
    for (size_t i = 0; i < excess; ++i) engine().Destroy(blocks[i].get());
    blocks.erase(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(excess));
  }
}

void LevelManager::SkipPassedRows() {
  // A row centred more than half a block behind the craft is already wholly behind it.
  const float behind = -0.5f * kBlockSize;
  if (!(currentScrollPos < behind)) return;
  // From -200 this gives ceil(168 / 64) = 3 rows and a new position of -8. Whole rows keep the
  // spacing, and the sections do not count the skipped ones.
  const float rows = std::ceil((behind - currentScrollPos) / kBlockSize);
  currentScrollPos += rows * kBlockSize;
}

void LevelManager::Scroll(float dx, float dz) {
  if (dx != 0 || dz != 0) {
    const engine::Vec3 delta(-dx, 0, -dz);
    for (const auto& b : blocks) {
      if (engine::GameObject* o = b.get()) {
        engine::Transform& t = o->transform();
        t.set_position(t.position() + delta);
      }
    }
  }
  currentScrollPos -= dz;
  // Columns repeat every 64 units, so wrapping by a whole block keeps new rows in line with the
  // old ones and near the craft. From 10, a dx of 15 gives -5, then 59.
  float x = std::fmod(currentScrollX - dx, kBlockSize);
  if (x < 0) x += kBlockSize;
  if (!(x < kBlockSize)) x = 0;  // -1e-9 + 64 rounds to 64
  currentScrollX = x;
  totalDistance += dz;
}

void LevelManager::Update() {
  FindSections();
  if (levelSections.empty()) {
    if (!reported_no_sections_)
      engine::log::Error("LevelManager: \"" + game_object()->name() +
                         "\" has no level sections; no floor is made");
    reported_no_sections_ = true;
  } else {
    SkipPassedRows();
    while (currentScrollPos < horizonDist) GenerateBlocks();
  }

  float forward = 0, sideways = 0;
  switch (links::CurrentState(engine())) {
    case links::RunState::kPlaying:
      if (PlayerControl* p = links::Player(engine())) {
        // A crashed craft stops the forward motion even while the state still reads Playing.
        forward = p->crashed ? 0.0f : p->speed * p->speedMultiplier;
        sideways = p->steer;
      }
      break;
    case links::RunState::kInMenus:
      forward = 20;
      break;
    case links::RunState::kPaused:
    case links::RunState::kDead:
      break;
  }
  const float dt = engine().time().delta_time();
  Scroll(sideways * dt, forward * dt);
}

}  // namespace endless
