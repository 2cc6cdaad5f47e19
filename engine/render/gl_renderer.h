// GlRenderer: draws one engine's scene with OpenGL 3.3 core / GLES 3.0 into the current
// context: shadow map, then every enabled camera in depth order (sky, meshes, particles,
// trails, image effects), then the UI overlay. Internal to engine/render; the public face
// is Renderer. Main thread only, with the context current.
//
// One file per pass (gl_shadow_pass, gl_camera_pass, gl_scene_pass, gl_sprite_pass,
// gl_overlay_pass.cpp) over the shared state of gl_renderer_impl.h; gl_programs.cpp sets
// up, gl_resources.cpp keeps the GPU copies, this file's Render runs the passes in order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/frame_stats.h"
#include "engine/ui/draw_list.h"

namespace engine::render {

class GlRenderer {
 public:
  GlRenderer();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Compiles the shaders and makes the shared objects; false plus `error` on failure.
  bool Init(bool gles, std::string& error);
  // Draws a frame of `width` x `height` pixels into framebuffer 0.
  void Render(Engine& engine, int width, int height,
              const std::vector<const ui::DrawList*>& overlay);
  // Reads framebuffer 0 (the frame just drawn, before the swap) as RGBA rows, top row first.
  bool ReadPixels(int width, int height, std::vector<uint8_t>& rgba);
  const FrameStats& stats() const { return stats_; }
  // Counts the fragments each pass draws (into stats(), a few frames late); off by default,
  // as the counting itself costs a little.
  void set_count_pixels(bool on);
  // Draws the cameras' 3D views at `scale` (0 < scale <= 1) of their pixels, scaled up to
  // their rectangles; cameras with image effects and cameras drawn over others keep theirs.
  void set_view_scale(float scale);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  FrameStats stats_;
};

}  // namespace engine::render
