// Render quality: what the renderer spends on each frame, chosen by the player (a setting) or
// on the command line. High draws everything the scene asks for; low, for small machines and
// older phones, draws no shadow map and no image effects (antialiasing, blur, motion blur)
// and renders each camera's 3D view at kLowQualityScale of its pixels, scaled up to the
// screen (the UI stays sharp); nothing further than kLowQualityReach metres from the camera is
// drawn, and the fog closes in to that distance. Each engine has its own (high until set).
// Main thread only; takes effect from the next frame.
#pragma once

#include <string>

namespace engine {
class Engine;
}

namespace engine::render {

enum class RenderQuality { kLow, kHigh };

inline constexpr float kLowQualityScale = 0.7f;
inline constexpr float kLowQualityReach = 170.0f;

void SetRenderQuality(Engine& engine, RenderQuality quality);
RenderQuality GetRenderQuality(const Engine& engine);

// "low" / "high" (the setting's stored text); anything else reads as high.
RenderQuality ParseRenderQuality(const std::string& text);
const char* RenderQualityName(RenderQuality quality);

}  // namespace engine::render
