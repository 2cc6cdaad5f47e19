/*
 * Steps through a list of templates by rows, counting full passes in loops until repeats is
 * reached.
 */
#include "endless/level/section_sequence.h"

namespace endless {

void SectionSequence::Reflect(engine::TypeBuilder<SectionSequence>& t) {
  t.Field("blockSequence", &SectionSequence::blockSequence);
  t.Field("rowsPerBlock", &SectionSequence::rowsPerBlock);
  t.Field("repeats", &SectionSequence::repeats);
  t.Field("sequenceIndex", &SectionSequence::sequenceIndex);
  t.Field("blockCount", &SectionSequence::blockCount);
  t.Field("loops", &SectionSequence::loops);
  ReflectBase(t);
}

// The counters advance before the row's blocks are made, so the row that reaches rowsPerBlock
// already uses the next template. With two templates and rowsPerBlock 3, six rows use 0, 0, 1, 1,
// 1, 0, and the sixth completes a loop.
void SectionSequence::StartNewBlockRow(float) {
  if (++blockCount == rowsPerBlock) {
    ++sequenceIndex;
    blockCount = 0;
    if (sequenceIndex == static_cast<int>(blockSequence.size())) {
      sequenceIndex = 0;
      ++loops;
    }
  }
}

engine::GameObject* SectionSequence::GenerateBlock(float xPos, float zPos) {
  // An empty sequence yields no block here, which the generator treats as a gap.
  if (sequenceIndex < 0 || sequenceIndex >= static_cast<int>(blockSequence.size())) return nullptr;
  return CreateFromTemplate(engine(), blockSequence[sequenceIndex], {xPos, 0, zPos});
}

bool SectionSequence::IsCompleted() {
  return loops >= repeats;
}

void SectionSequence::Reset() {
  sequenceIndex = blockCount = loops = 0;
}

std::vector<const Template*> SectionSequence::Templates() const {
  std::vector<const Template*> out;
  for (const Template& t : blockSequence) out.push_back(&t);
  return out;
}

}  // namespace endless
