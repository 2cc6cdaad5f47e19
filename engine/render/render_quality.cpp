#include "engine/render/render_quality.h"

namespace engine::render {
namespace {
RenderQuality g_quality = RenderQuality::kHigh;
}

void SetRenderQuality(RenderQuality quality) { g_quality = quality; }
RenderQuality GetRenderQuality() { return g_quality; }

RenderQuality ParseRenderQuality(const std::string& text) {
  return text == "low" ? RenderQuality::kLow : RenderQuality::kHigh;
}

const char* RenderQualityName(RenderQuality quality) {
  return quality == RenderQuality::kLow ? "low" : "high";
}

}  // namespace engine::render
