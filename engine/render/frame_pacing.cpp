/*
 * Keeps an engine's pacing choice in a setting owned by that engine, and converts it to and from
 * text.
 */
#include "engine/render/frame_pacing.h"

#include "engine/core/engine.h"

namespace engine::render {
namespace {
struct PacingSetting {
  FramePacing pacing = FramePacing::kDisplay;
};
}  // namespace

void SetFramePacing(Engine& engine, FramePacing pacing) {
  engine.Own<PacingSetting>().pacing = pacing;
}

FramePacing GetFramePacing(const Engine& engine) {
  const PacingSetting* setting = engine.FindOwn<PacingSetting>();
  return setting ? setting->pacing : FramePacing::kDisplay;
}

// The match is exact and case-sensitive; both texts from FramePacingName read back as the value
// they came from.
FramePacing ParseFramePacing(const std::string& text) {
  return text == "unlimited" ? FramePacing::kUnlimited : FramePacing::kDisplay;
}

const char* FramePacingName(FramePacing pacing) {
  return pacing == FramePacing::kUnlimited ? "unlimited" : "60";
}

}  // namespace engine::render
