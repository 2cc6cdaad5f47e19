// Shader sources of the GL backend, written in the GLSL subset that both "#version 330 core"
// and "#version 300 es" accept; ShaderHeader() supplies the one line that differs.
// Internal to engine/render.
#pragma once

namespace engine::render::shaders {

// "#version 330 core" or "#version 300 es" plus default precisions.
const char* ShaderHeader(bool gles);

extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
// The UI, particles and trails, and the copy of a view drawn offscreen.
extern const char* const kUiVertex;
extern const char* const kUiFragment;
extern const char* const kFullscreenVertex;
extern const char* const kBlurFragment;
extern const char* const kMotionBlurFragment;
extern const char* const kFxaaFragment;

}  // namespace engine::render::shaders
