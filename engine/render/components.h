// Render components: what a scene puts on its objects to be drawn.
//
//   MeshRenderer    draws a mesh with a material (colour, vertex colours, texture, offset)
//   Camera          a perspective or orthographic view into a viewport; several may draw in
//                   one frame, in depth order
//   Light           the scene's directional light (its object's +Z is the light direction),
//                   with ambient and a soft shadow
//   RenderSettings  fog, sky gradient
//   BlurEffect, MotionBlurEffect, Antialiasing
//                   image effects of the Camera on the same object
// All of them work without GL (headless runs): they keep their state and simply are not
// drawn. Settings can be changed at run time from code or through the operations listed
// in each Reflect. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/render/camera_math.h"
#include "engine/render/live_list.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace engine::render {

class MeshRenderer : public Component, public LiveList<MeshRenderer> {
  ENGINE_COMPONENT(MeshRenderer)
 public:
  AssetRef<Mesh> mesh;        // "mesh:box"; nothing is drawn without one
  Color color{1, 1, 1, 1};    // multiplies vertex colours and the texture; a < 1 blends
  bool vertex_colors = true;  // use the mesh's vertex colours
  AssetRef<Texture> texture;  // optional "texture:asphalt"
  Vec2 texture_scale{1, 1};   // repeats per uv unit
  Vec2 texture_offset{0, 0};  // added to uv after scaling; scroll it at run time
  bool cast_shadows = true;
  bool receive_shadows = true;
  bool unlit = false;  // full colour regardless of light (lamps, signs)
  // A simpler mesh drawn instead of `mesh` once the mesh lies further than lod_distance
  // metres from the first camera (see lod.h); without one, or at 0, `mesh` is always drawn.
  AssetRef<Mesh> lod_mesh;
  float lod_distance = 0;
  // The renderer's choice for the last drawn frame (true: lod_mesh); not a setting.
  bool drew_lod_mesh = false;
  // Kept by the renderer's shadow pass between frames, not settings: the pose last seen and
  // how many frames it has held, and the kept shadow map it was drawn in, with which mesh.
  struct ShadowState {
    Mat4 pose{0.0f};
    int still_frames = 0;
    uint32_t kept_in = 0;  // the kept map's generation; 0: none
    const void* mesh = nullptr;
    uint64_t mesh_version = 0;
  };
  mutable ShadowState shadow_state;

  // Replaces the mesh with one made in code (ribbons, terrain, merged scenery).
  void set_mesh(std::shared_ptr<Mesh> m, std::string name = "generated");
  // Sets the simpler mesh made in code and the distance it takes over from.
  void set_lod_mesh(std::shared_ptr<Mesh> m, float distance, std::string name = "generated");
  void set_texture_offset(Vec2 offset) { texture_offset = offset; }
  // Script form of the setters: "u v" / "r g b [a]".
  void SetTextureOffset(const std::string& uv);
  void SetColor(const std::string& rgba);

  void OnEnable() override { Join(engine()); }
  void OnDisable() override { Leave(); }
};

enum class ClearFlags { kSkybox, kSolidColor, kDepthOnly, kNothing };

class Camera : public Component, public LiveList<Camera> {
  ENGINE_COMPONENT(Camera)
 public:
  bool orthographic = false;
  float field_of_view = 60;     // vertical degrees
  float orthographic_size = 5;  // half the view height, metres
  float near_clip = 0.3f;
  float far_clip = 1000;
  float depth = 0;  // lower depths draw first
  ClearFlags clear_flags = ClearFlags::kSkybox;
  Color background{0.2f, 0.25f, 0.3f, 1};  // for kSolidColor
  Vec4 viewport{0, 0, 1, 1};               // x, y, width, height as fractions, origin bottom-left
  int culling_mask = -1;                   // bit per layer of objects drawn

  // Projection settings for a screen of `width` x `height` pixels (the viewport's share).
  Projection projection(int width, int height) const;
  Mat4 view_matrix() const;
  // Viewport in pixels (x, y from the bottom-left, width, height) of a screen.
  void PixelRect(int screen_width, int screen_height, int out[4]) const;
  // A world point in pixels of engine().screen(), x right, y down; z the depth 0..1.
  Vec3 WorldToScreenPoint(const Vec3& world) const;

  void SetEnabled(bool on) { set_enabled(on); }
  void OnEnable() override { Join(engine()); }
  void OnDisable() override { Leave(); }
};

// The enabled camera of lowest depth in `engine`; nullptr when none.
Camera* MainCamera(const Engine& engine);

class Light : public Component, public LiveList<Light> {
  ENGINE_COMPONENT(Light)
 public:
  Color color{1, 0.96f, 0.88f, 1};
  float intensity = 1;
  Color ambient{0.45f, 0.5f, 0.6f, 1};  // light from the sky, added everywhere
  bool shadows = true;
  float shadow_strength = 0.55f;  // 0: no darkening, 1: black shadows
  float shadow_distance = 80;     // metres round the camera that receive shadows

  void OnEnable() override { Join(engine()); }
  void OnDisable() override { Leave(); }
};

class RenderSettings : public Component, public LiveList<RenderSettings> {
  ENGINE_COMPONENT(RenderSettings)
 public:
  bool fog = true;
  Color fog_color{0.72f, 0.8f, 0.88f, 1};
  float fog_start = 40;
  float fog_end = 300;
  Color sky_top{0.3f, 0.5f, 0.82f, 1};
  Color sky_horizon{0.78f, 0.86f, 0.93f, 1};
  Color sky_bottom{0.5f, 0.55f, 0.55f, 1};  // below the horizon

  void SetFogEnabled(bool on) { fog = on; }
  void SetFogEnd(float metres) { fog_end = metres; }
  void SetFogStart(float metres) { fog_start = metres; }
  void OnEnable() override { Join(engine()); }
  void OnDisable() override { Leave(); }
};

// Full-screen blur of the camera's image (pause screens, menus behind panels).
class BlurEffect : public Component {
  ENGINE_COMPONENT(BlurEffect)
 public:
  float radius = 3;  // pixels per tap
  int passes = 2;    // horizontal + vertical pairs, 1..4
  void SetEnabled(bool on) { set_enabled(on); }
};

// Directional and zoom blur of the camera's image, for a sense of speed. previewScale.x and
// .y blur sideways and up (fractions of the screen), .z blurs toward the screen's centre
// (zoom); (0, 0, 0) leaves the image unchanged. `strength` scales the whole vector, so a
// caller can feed speeds in its own units (a craft's metres per second) and the scene says
// how much blur they make.
class MotionBlurEffect : public Component {
  ENGINE_COMPONENT(MotionBlurEffect)
 public:
  Vec3 preview_scale{0, 0, 0};
  float strength = 1;
  int samples = 8;  // taps along the blur, 2..16
  void set_preview_scale(const Vec3& s) { preview_scale = s; }
  // Script form: "x y z".
  void SetPreviewScale(const std::string& xyz);
  void SetEnabled(bool on) { set_enabled(on); }
};

enum class AntialiasingMode { kFxaa, kMsaa };

class Antialiasing : public Component {
  ENGINE_COMPONENT(Antialiasing)
 public:
  AntialiasingMode mode = AntialiasingMode::kFxaa;
  int msaa_samples = 4;  // 2, 4 or 8
  void SetEnabled(bool on) { set_enabled(on); }
};

// Parses "a b c ..." (blanks or commas) into up to `n` floats; false on anything else.
bool ParseFloats(const std::string& text, float* out, int n, int min_count);

}  // namespace engine::render

template <>
struct engine::EnumTraits<engine::render::ClearFlags> {
  static constexpr std::array<std::string_view, 4> kNames{"Skybox", "SolidColor", "DepthOnly",
                                                          "Nothing"};
};
template <>
struct engine::EnumTraits<engine::render::AntialiasingMode> {
  static constexpr std::array<std::string_view, 2> kNames{"FXAA", "MSAA"};
};
