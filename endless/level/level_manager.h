// LevelManager: the endless floor. The craft never moves: every frame the generator moves each
// block toward it by the craft's forward speed and sideways by its steering, creates new rows
// of 64 x 64 blocks at the horizon from the current section, and destroys the rows that have
// fallen behind. Sections follow each other in hierarchy order and wrap to startSectionIndex;
// section 0 is the menu backdrop and plays only after a reset.
//
// A floor that moves further in one frame than the horizon (an extreme speed) does not build
// the rows it has already carried behind the craft: the next row position jumps forward by
// whole rows, so a frame never creates more rows than the horizon holds.
//
// Every section's block templates are expanded at Start, so a first row of a template costs
// no more than any other. Reads the game state and the craft through the game manager
// (links.h). Main thread only.
#pragma once

#include <vector>

#include "endless/level/level_section.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"

namespace endless {

class LevelManager : public engine::Component {
  ENGINE_COMPONENT(LevelManager)
 public:
  static constexpr float kBlockSize = 64.0f;  // side of a block, spacing of rows and columns

  int startSectionIndex = 1;  // first section of a run, and where the order wraps to
  float horizonDist = 300;    // rows are made until the next one lies this far ahead; fog end
  float horizonWidth = 300;   // width a row must cover

  std::vector<engine::Ref<engine::GameObject>> blocks;  // every live block, oldest first
  float currentScrollPos = 0;  // distance ahead at which the next row is made
  float currentScrollX = 0;    // sideways offset of the column grid, in [0, 64)
  std::vector<engine::Ref<LevelSection>> levelSections;  // the sections, in hierarchy order
  int currentSection = 0;                                // index of the section making the next row
  float totalDistance = 0;  // distance moved toward the craft since the reset

  float TotalDistance() const { return totalDistance; }
  // The live blocks and the sections as plain lists (for scripts).
  std::vector<engine::GameObject*> Blocks() const;
  std::vector<engine::GameObject*> Sections() const;
  void SetTotalDistance(float distance) { totalDistance = distance; }

  // Section 0 in charge without notice, sections reset, every block destroyed.
  void Reset();
  // Reset, then startSectionIndex current (with notice).
  void StartGame();
  // Makes section idx current and sends it the section-started notice.
  void SetCurrentSectionIndex(int idx);
  // Creates one row at currentScrollPos from the current section.
  void GenerateBlocks();

  // Blocks in one row: 2 * (ceil(horizonWidth / 64) / 2) + 1.
  int BlocksPerRow() const;
  // Blocks kept alive after each new row.
  int BlockLimit() const;

  void Start() override;
  void Update() override;

 private:
  // Collects the sections once (also when called before Start).
  void FindSections();
  // Moves the floor by (dx, dz) and advances the counters.
  void Scroll(float dx, float dz);
  // Skips rows that already lie wholly behind the craft.
  void SkipPassedRows();

  bool sections_found_ = false;
  bool reported_no_sections_ = false;
};

}  // namespace endless
