/*
 * Draws a template at random for each cell, while the sideways shift is drawn once per row so that
 * neighbouring blocks stay edge to edge.
 */
#include "endless/level/random_section.h"

#include "engine/core/engine.h"

namespace endless {

void RandomSection::Reflect(engine::TypeBuilder<RandomSection>& t) {
  t.Field("blocks", &RandomSection::blocks);
  t.Field("length", &RandomSection::length);
  t.Field("randomizeXPosition", &RandomSection::randomizeXPosition);
  t.Field("rowCount", &RandomSection::rowCount);
  t.Field("rowXOffset", &RandomSection::rowXOffset);
  ReflectBase(t);
}

void RandomSection::StartNewBlockRow(float) {
  // k in -8..7, a sixteenth of a block each: the shift keeps the 4-unit grid of the templates.
  rowXOffset =
      randomizeXPosition ? static_cast<float>(engine().random().Range(-8, 8)) * 0.0625f * 64 : 0.0f;
  // Counted before the cells are made, so a length of 10 completes after the tenth row.
  ++rowCount;
}

engine::GameObject* RandomSection::GenerateBlock(float xPos, float zPos) {
  if (blocks.empty()) return nullptr;
  // The upper bound is exclusive: three templates give picks 0 to 2.
  const int pick = engine().random().Range(0, static_cast<int>(blocks.size()));
  return CreateFromTemplate(engine(), blocks[pick], {xPos + rowXOffset, 0, zPos});
}

bool RandomSection::IsCompleted() {
  return rowCount >= length;
}

void RandomSection::Reset() {
  rowCount = 0;
}

// The pointers refer into the pool itself and hold only until the vector changes.
std::vector<const Template*> RandomSection::Templates() const {
  std::vector<const Template*> out;
  for (const Template& t : blocks) out.push_back(&t);
  return out;
}

}  // namespace endless
