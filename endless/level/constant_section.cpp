/*
 * Fills its rows with one template, with rowCount as the only progress it keeps.
 */
#include "endless/level/constant_section.h"

namespace endless {

void ConstantSection::Reflect(engine::TypeBuilder<ConstantSection>& t) {
  t.Field("block", &ConstantSection::block);
  t.Field("length", &ConstantSection::length);
  t.Field("isInfinite", &ConstantSection::isInfinite);
  t.Field("rowCount", &ConstantSection::rowCount);
  ReflectBase(t);
}

void ConstantSection::StartNewBlockRow(float) {
  ++rowCount;
}

engine::GameObject* ConstantSection::GenerateBlock(float xPos, float zPos) {
  return CreateFromTemplate(engine(), block, {xPos, 0, zPos});
}

// The row is counted before its blocks are made, so a length of 3 completes right after the third
// row; a length of 0 still yields one.
bool ConstantSection::IsCompleted() {
  return !isInfinite && rowCount >= length;
}

void ConstantSection::Reset() {
  rowCount = 0;
}

std::vector<const Template*> ConstantSection::Templates() const {
  return {&block};
}

}  // namespace endless
