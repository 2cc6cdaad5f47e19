/*
 * Keeps the quality in a record owned by the engine, of a type private to this code, so other code
 * has to go through these functions. Reading never creates the record: an engine without one
 * answers high.
 */
#include "engine/render/render_quality.h"

#include "engine/core/engine.h"

namespace engine::render {
namespace {
struct QualitySetting {
  RenderQuality quality = RenderQuality::kHigh;
};
}  // namespace

void SetRenderQuality(Engine& engine, RenderQuality quality) {
  engine.Own<QualitySetting>().quality = quality;
}

RenderQuality GetRenderQuality(const Engine& engine) {
  const QualitySetting* setting = engine.FindOwn<QualitySetting>();
  return setting ? setting->quality : RenderQuality::kHigh;
}

RenderQuality ParseRenderQuality(const std::string& text) {
  return text == "low" ? RenderQuality::kLow : RenderQuality::kHigh;
}

const char* RenderQualityName(RenderQuality quality) {
  return quality == RenderQuality::kLow ? "low" : "high";
}

}  // namespace engine::render
