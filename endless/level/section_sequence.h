// SectionSequence: a fixed sequence of blocks, each held for `rowsPerBlock` rows, the whole
// sequence run `repeats` times. The counter advances before a row is made, so entries A, B, C
// with 3 rows each and 1 repeat give the rows A A B B B C C C A.
#pragma once

#include <vector>

#include "endless/level/level_section.h"

namespace endless {

class SectionSequence : public LevelSection {
  ENGINE_COMPONENT(SectionSequence)
 public:
  std::vector<Template> blockSequence;  // the sequence; must not be empty
  int rowsPerBlock = 3;                 // rows per entry
  int repeats = 1;                      // passes through the sequence
  int sequenceIndex = 0;                // current entry
  int blockCount = 0;                   // rows started with the current entry
  int loops = 0;                        // completed passes

  void StartNewBlockRow(float zPos) override;
  engine::GameObject* GenerateBlock(float xPos, float zPos) override;
  bool IsCompleted() override;
  void Reset() override;
  std::vector<const Template*> Templates() const override;
};

}  // namespace endless
