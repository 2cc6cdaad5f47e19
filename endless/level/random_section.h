// RandomSection: a block drawn from a pool for every cell, each row optionally shifted
// sideways as a whole by a multiple of 4 units from -32 to +28.
#pragma once

#include <vector>

#include "endless/level/level_section.h"

namespace endless {

class RandomSection : public LevelSection {
  ENGINE_COMPONENT(RandomSection)
 public:
  std::vector<Template> blocks;    // the pool; must not be empty
  int length = 10;                 // rows in the section
  bool randomizeXPosition = true;  // shift each row sideways
  int rowCount = 0;                // rows started so far
  float rowXOffset = 0;            // sideways shift of the current row

  void StartNewBlockRow(float zPos) override;
  engine::GameObject* GenerateBlock(float xPos, float zPos) override;
  bool IsCompleted() override;
  void Reset() override;
  std::vector<const Template*> Templates() const override;
};

}  // namespace endless
