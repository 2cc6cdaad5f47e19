// GlRenderer's bounded driver scenes. llvmpipe, Mesa's software rasteriser, bins every
// triangle of a scene (all the drawing between two flushes) into tiles before it draws any,
// some 230 bytes a triangle and more for each value passed on, and a scene keeps that memory
// until it is used again: the resident size follows the most triangles binned in flight at
// once. The scene pass therefore ends a scene every kSplitTriangles triangles it submits and
// lets at most kScenesAhead of them wait to be drawn, so a race's frame holds a few of those
// scenes' memory rather than the whole frame's. The rasteriser's threads keep drawing the
// scenes ahead while the next is binned. A GPU (above all a tiled one, which would store and
// load its tiles at each flush) gets no splits.
#include <cstring>

#include "engine/render/gl_renderer_impl.h"

namespace engine::render {
namespace {

// Triangles submitted per scene (some 45% of a race's are binned: the others face away or
// lie outside the view).
constexpr int64_t kSplitTriangles = 4000;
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
  GLsync& oldest = split_fences[split_next];
  if (oldest) {
    glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, kWaitNanoseconds);
    glDeleteSync(oldest);
  }
  // The fence ends the scene: llvmpipe flushes to place it.
  oldest = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  split_next = (split_next + 1) % kScenesAhead;
}

void GlRenderer::Impl::FreeSceneSplits() {
  for (GLsync& f : split_fences) {
    if (f) glDeleteSync(f);
    f = nullptr;
  }
}

}  // namespace engine::render
