// ConstantSection: the same block in every cell, for `length` rows or for ever.
#pragma once

#include "endless/level/level_section.h"

namespace endless {

class ConstantSection : public LevelSection {
  ENGINE_COMPONENT(ConstantSection)
 public:
  Template block;           // the block to place
  int length = 3;           // rows in the section
  bool isInfinite = false;  // never completes: generation stays here
  int rowCount = 0;         // rows started so far

  void StartNewBlockRow(float zPos) override;
  engine::GameObject* GenerateBlock(float xPos, float zPos) override;
  bool IsCompleted() override;
  void Reset() override;
  std::vector<const Template*> Templates() const override;
};

}  // namespace endless
