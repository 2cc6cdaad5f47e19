// GlRenderer's bounded driver scenes. llvmpipe, Mesa's software rasteriser, bins every
// triangle of a scene (all the drawing between two flushes) into tiles before it draws any,
// some 230 bytes a triangle and more for each value passed on, and a scene keeps that memory
// until it is used again: the resident size follows the most triangles binned in flight at
// once. The scene pass therefore ends a scene every kSplitTriangles triangles it submits and
// waits, before ending the next, for the one before to be drawn: a race's frame holds two
// such scenes' memory rather than all its triangles'. The rasteriser's threads draw one
// scene while the next is binned. Every scene wakes all of them, so the scenes are not
// made smaller than they need be. A GPU (above all a tiled one, which would store and load
// its tiles at each flush) gets no splits.
#include <cstring>

#include "engine/render/gl_renderer_impl.h"

namespace engine::render {
namespace {

// Triangles submitted per scene (some 45% of a race's are binned: the others face away or
// lie outside the view).
constexpr int64_t kSplitTriangles = 6000;
// A wait is bounded: past it the frame goes on (the scene is drawn all the same).
constexpr GLuint64 kWaitNanoseconds = 1000000000;

}  // namespace

void GlRenderer::Impl::BeginSceneSplits() {
  if (!split_checked) {
    split_checked = true;
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    split_scenes = name && std::strstr(name, "llvmpipe");
  }
  split_triangles = 0;
}

void GlRenderer::Impl::SplitSceneAfter(int64_t triangles) {
  if (!split_scenes) return;
  split_triangles += triangles;
  if (split_triangles < kSplitTriangles) return;
  split_triangles = 0;
  if (split_fence) {
    glClientWaitSync(split_fence, GL_SYNC_FLUSH_COMMANDS_BIT, kWaitNanoseconds);
    glDeleteSync(split_fence);
  }
  // The fence ends the scene: llvmpipe flushes to place it.
  split_fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

void GlRenderer::Impl::FreeSceneSplits() {
  if (split_fence) glDeleteSync(split_fence);
  split_fence = nullptr;
}

}  // namespace engine::render
