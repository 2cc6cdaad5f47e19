// GlRenderer's shared state (internal to engine/render): the programs, the GPU copies of
// meshes, textures and UI images, the offscreen targets and the per-frame scratch lists that
// its passes share. Each pass lives in a file of its own (see the Impl below); gl_renderer.cpp
// runs them in frame order. Main thread only, with the context current.
#pragma once

#include <epoxy/gl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/render/components.h"
#include "engine/render/effects.h"
#include "engine/render/frame_stats.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/gl_state.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"
#include "engine/ui/draw_list.h"

namespace engine::render {

inline constexpr int kShadowSize = 1024;
// Sets up texture `tex` (bound by this call) as a shadow map of size x size texels:
// 16-bit depth with hardware comparison; `depths` its texels, or nullptr.
void DefineShadowTexture(GLuint tex, int size, const uint16_t* depths);

struct MeshProgram {
  GLuint id = 0;
  GLint view_proj, light_view_proj, use_vertex_color, use_texture, unlit, texture, to_light,
      light_color, ambient_sky, ambient_ground, shadow_strength, shadow_map, shadow_texel,
      camera_position, fog, fog_color;
};
struct ShadowProgram {
  GLuint id = 0;
  GLint view_proj;
};

// One instance of a mesh in the frame's instance data, read by the mesh and shadow programs
// as vertex attributes that advance once an instance (shaders.cpp): its pose, the normals'
// matrix, material colour and uv transform, columns of floats one after the other.
struct GpuInstance {
  float model[16];
  float normal_matrix[9];
  float color[4];
  float uv_transform[4];
};
static_assert(sizeof(GpuInstance) == 132, "the instance attributes are tight");
// The attribute location of the first column of GpuInstance::model; the other columns, the
// normals' matrix, the colour and the uv transform follow, nine locations in all.
inline constexpr GLuint kInstanceLocation = 4;
inline constexpr int kInstanceLocations = 9;
struct SkyProgram {
  GLuint id = 0;
  GLint camera_rotation, tan_half, top, horizon, bottom, to_light, sun_color, fog, fog_color;
};
// Draws the UI, particles and trails, and the copy of a view drawn offscreen (shaders.cpp).
struct UiProgram {
  GLuint id = 0;
  GLint transform, texture, mode;
};
// u_mode of the UI program: what it does with its texture.
enum UiMode : int { kUiColorOnly = 0, kUiTexture = 1, kUiCoverage = 2, kUiOpaqueCopy = 3 };
struct PostProgram {
  GLuint id = 0;  // 0 until EnsurePost links it
  bool failed = false;
  const char* fragment = nullptr;  // its shader and name (set by Init)
  const char* name = "";
  GLint source, step, scale, samples, texel;
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  GLenum index_type = GL_UNSIGNED_INT;  // 16-bit where every vertex number fits
  bool has_uv = false;                  // uvs only for meshes drawn with a texture
  uint64_t version = 0;
  std::weak_ptr<Mesh> owner;
  Vec3 center{0};
  float radius = 0;
};
struct GpuTexture {
  GLuint id = 0;
  uint64_t version = 0;
  std::weak_ptr<Texture> owner;
};
struct GpuImage {
  GLuint id = 0;
  uint64_t version = 0;
  int width = 0, height = 0, channels = 0;
  int64_t last_used = 0;
  bool gpu_only = false;  // its only copy: kept however long it goes unused
  uint64_t cleared = 0;   // the image's `cleared` its texels are zero since
};
struct Target {
  GLuint fbo = 0, color = 0, depth = 0;  // color: texture, or renderbuffer when multisampled
  int width = 0, height = 0, samples = 0;
  bool with_depth = true;
  int64_t last_used = 0;  // the frame it was last drawn into
};

struct SpriteVertex {
  Vec3 position;
  Vec2 uv;
  Color color;
};

struct DrawItem {
  const MeshRenderer* renderer;
  GpuMesh* mesh;
  Mat4 model;
  float distance;
  GLuint texture;  // 0: untextured
};

// What a run of instances drawn in one call share: the mesh and the material's switches.
// Meshes of more indices than this are batches of one, each kept at its own place in the
// front-to-back order (a batch is drawn where its first item falls); most of them, a track's
// pieces, are drawn once anyway.
inline constexpr GLsizei kMaxInstancedIndices = 600;

struct BatchKey {
  const GpuMesh* mesh;
  GLuint texture;
  bool vertex_colors, unlit, receive_shadows;
  bool operator==(const BatchKey& o) const {
    return mesh == o.mesh && texture == o.texture && vertex_colors == o.vertex_colors &&
           unlit == o.unlit && receive_shadows == o.receive_shadows;
  }
};
// One draw: `count` instances from instances[first] on.
struct Batch {
  BatchKey key;
  int first;
  int count;
};

struct Frustum {
  Vec4 planes[6];
  explicit Frustum(const Mat4& m) {
    for (int i = 0; i < 3; ++i) {
      Vec4 row_w(m[0][3], m[1][3], m[2][3], m[3][3]);
      Vec4 row(m[0][i], m[1][i], m[2][i], m[3][i]);
      planes[i * 2] = row_w + row;
      planes[i * 2 + 1] = row_w - row;
    }
    for (Vec4& p : planes) p /= glm::length(Vec3(p));
  }
  bool Sees(const Vec3& c, float r) const {
    for (const Vec4& p : planes)
      if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

// A rectangle of shadow-map texels.
struct ShadowRect {
  int x, y, width, height;
};

struct SceneLight {
  Vec3 to_light;
  Vec3 color;
  Vec3 ambient;
  bool shadows;
  float shadow_strength;
  float shadow_distance;
};

inline Vec3 Rgb(const Color& c) {
  return Vec3(c);
}

// The largest of a pose's axis scales: what a mesh's bounding radius grows by.
inline float MaxScale(const Mat4& model) {
  return std::max(
      {glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
}

struct GlRenderer::Impl {
  bool gles = false;
  MeshProgram mesh;
  ShadowProgram shadow;
  SkyProgram sky;
  UiProgram ui;
  PostProgram blur, motion, fxaa;
  GLuint empty_vao = 0;
  // One triangle over the whole viewport in the UI's vertex layout, in clip space: the copy.
  GLuint copy_vao = 0, copy_vbo = 0;
  GLuint sprite_vao = 0, sprite_vbo = 0;
  size_t sprite_capacity = 0;
  // The instance data of a pass, uploaded at once; each batch points the instance attributes
  // of its mesh's vertex array at its range of it.
  GLuint instance_vbo = 0;
  size_t instance_capacity = 0;
  std::vector<GpuInstance> instances;
  std::vector<Batch> batches;
  std::vector<BatchKey> group_keys;
  std::vector<int> batch_of_item, batch_fill;
  std::vector<const DrawItem*> ordered_items;
  GLuint ui_vao = 0, ui_vbo = 0, ui_ibo = 0;
  size_t ui_vbo_capacity = 0, ui_ibo_capacity = 0;
  // The shadow maps, each made while it holds something (gl_shadow_pass.cpp): the frame's,
  // where the moving casters are drawn (over a copy of the kept one), and the kept one, of
  // the casters at rest.
  GLuint shadow_fbo = 0, shadow_tex = 0;
  GLuint kept_shadow_fbo = 0, kept_shadow_tex = 0;
  GLuint sampled_shadow_tex = 0;  // what the scene pass reads this frame: one of the two
  // A 1x1 map that shadows nothing, bound while there is none: the programs meet one kind
  // of texture on the shadow unit, so llvmpipe builds no variant of them for another.
  GLuint no_shadow_tex = 0;
  int64_t frame_map_used = 0, shadows_used = 0;  // the frames it, and either, last drew for
  bool shadow_maps_failed = false;               // incomplete: the frames go without shadows
  struct KeptShadows {
    bool valid = false;
    Mat4 light_vp{1.0f};  // the window it was drawn for
    Vec3 focus{0}, to_light{0};
    float extent = 0;
    uint32_t generation = 0;  // what the renderers drawn in it carry (never 0)
    int casters = 0;          // how many
  } kept;
  bool copy_image = false;  // glCopyImageSubData copies depth without drawing (GL 4.3, GLES 3.2)
  // The frame's map holds the kept map but for the squares the last moving casters drew on.
  bool frame_map_filled = false;
  std::vector<ShadowRect> moving_footprints;
  // White, uploaded as the textures are (RGBA8, mip-mapped, repeating): bound wherever a draw
  // samples nothing, so a program meets one texture state and llvmpipe builds one variant.
  GLuint white_tex = 0;
  std::shared_ptr<Texture> soft_circle;
  std::vector<uint8_t> mip_scratch[2];
  bool warned_mixed_corners = false;  // a mesh whose triangles are not flat was uploaded
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  std::unordered_map<const Texture*, GpuTexture> textures;
  std::unordered_map<const ui::Image*, GpuImage> images;
  Target targets[2];
  Target half[2];  // the blur's half-size ping-pong pair
  Target msaa;
  int64_t frame = 0;

  // Reused every frame so drawing does not allocate once warmed up.
  std::vector<Camera*> cameras;
  std::vector<DrawItem> opaque, blended, moving;
  std::vector<SpriteVertex> sprite_vertices;
  std::vector<std::pair<float, const ParticleSystem*>> systems;
  std::vector<ui::UiVertex> ui_vertices;
  std::vector<uint32_t> ui_indices;
  std::vector<ui::DrawCommand> ui_runs;

  // The frame's counters, and the pass its draws and state changes count in.
  float view_scale = 1;  // of the 3D views' pixels (set_view_scale)
  FrameStats* stats = nullptr;
  RenderPass pass = RenderPass::kScene;
  GlState gl;
  // Fragments per pass (GL_SAMPLES_PASSED, desktop GL only), when counting is on: a query per
  // stretch of a pass, read kPixelLag frames later so that drawing never waits for it.
  static constexpr int kPixelLag = 3;
  struct PixelQuery {
    GLuint id;
    RenderPass pass;
  };
  bool count_pixels = false;
  bool query_open = false;
  std::vector<GLuint> free_queries;
  std::vector<PixelQuery> pending_queries[kPixelLag];
  int64_t pixels[kRenderPassCount] = {-1, -1, -1, -1, -1};

  // gl_renderer.cpp: the pass that follows counts draws, state changes and fragments; the
  // first reads the pixel counts of kPixelLag frames ago, the last closes the open count.
  void BeginPass(RenderPass p);
  void CollectPixelCounts();
  void EndPasses();
  void CountDraw(int64_t triangles) {
    PassStats& s = stats->pass(pass);
    ++s.draw_calls;
    s.triangles += triangles;
  }
  // gl_instances.cpp: draw items into instanced draws. Appends `items` to `batches` and
  // their instances to `instances`: grouped by material (mesh and material switches; the
  // colour and uv transform travel with each instance) or by mesh alone (the shadow map), in
  // the order of each group's first item and each group's items in their order; or, with
  // kNone, one batch per item in order (blended meshes). A mesh of over kMaxInstancedIndices
  // is a batch of its own.
  enum class Grouping { kByMaterial, kByMesh, kNone };
  void AddBatches(const std::vector<DrawItem>& items, Grouping grouping);
  // Sends `instances` to the GPU: once per pass, after its batches were added.
  void UploadInstances();
  // Enables the instance attributes of a mesh's vertex array (bound), advancing once an
  // instance: called when the array is made.
  void EnableInstanceAttributes();
  // Draws a batch's instances in one call with the program bound (mesh or shadow).
  void DrawBatch(const Batch& b);
  // gl_programs.cpp: shaders, vertex layouts, the shadow map and the white texture.
  bool Init(std::string& error);
  // An image effect's program, linked on its first use: false (and one error line) when the
  // link failed, and the views that need it are drawn without it.
  bool EnsurePost(PostProgram& post);
  // gl_resources.cpp: GPU copies of meshes, textures and UI images (uploaded when their
  // version changes, freed when their asset is gone or unused), offscreen targets (freed
  // when unused for a while, like UI images).
  // The GPU copy of a mesh, with uvs when `uv` (a renderer draws it with a texture).
  GpuMesh* Upload(const std::shared_ptr<Mesh>& m, bool uv);
  GLuint TextureFor(const std::shared_ptr<Texture>& t);
  // Uploads a texture and its mip chain to texture `id` (bound on the active unit).
  void UploadTexture(GLuint id, const Texture& t);
  GLuint ImageFor(const ui::Image* image);
  // Brings the texture of an image that keeps its pixels on the GPU only up to date: zeroed
  // when the image was cleared, grown with its rows kept, then its patches written (and
  // taken). Call before the overlay's draw state is set: it uses framebuffers of its own.
  void SyncGpuOnlyImage(const ui::Image& image);
  // A target of that size and sample count, with a depth buffer unless !with_depth.
  void EnsureTarget(Target& t, int w, int h, int samples, bool with_depth = true);
  // Deletes a target's framebuffer and attachments (none: nothing happens).
  void FreeTarget(Target& t);
  void Fullscreen(const PostProgram& p, GLuint source);
  // Stretches a texture's colour over the viewport of the bound framebuffer, opaque, with the
  // UI program; turns depth test, blending and culling off.
  void CopyToViewport(GLuint source);
  void Evict();
  // gl_renderer.cpp: for every renderer with a simpler mesh, whether this frame draws it,
  // seen from `eye` (lod.h); then the GPU copy of the mesh a renderer draws this frame.
  void ChooseLods(Engine& engine, const Vec3& eye);
  GpuMesh* MeshToDraw(const MeshRenderer& r);
  // The passes, one file each, in frame order:
  // gl_shadow_pass.cpp: the shadow map round the first camera's view, from the kept map of
  // the casters that stand still and the moving ones drawn over it; sets sampled_shadow_tex
  // and `light_vp`, the light's view-projection it was drawn with (the kept map's window).
  // False when no shadow map could be made: the frame has no shadows.
  bool DrawShadows(Engine& engine, const Camera& first, const SceneLight& light, Mat4& light_vp);
  // Makes a shadow map unless it exists; false (one error line, and no shadows from then on)
  // when it is incomplete.
  bool EnsureShadowMap(GLuint& tex, GLuint& fbo);
  // Deletes a shadow map and its framebuffer (none: nothing happens).
  void FreeShadowMap(GLuint& tex, GLuint& fbo);
  // The window the shadow map should have now, and its centre on the ground.
  Mat4 ShadowViewProjection(const Camera& first, const SceneLight& light, Vec3& focus) const;
  // Fills `opaque` with the still casters `light_vp` reaches and `moving` with the others;
  // with `count_frames`, first counts every caster's frames at rest. False when the kept
  // map no longer shows what it would be drawn with now.
  bool SortCasters(Engine& engine, const Mat4& light_vp, bool count_frames);
  // Draws casters into the bound shadow target, the view-projection set.
  void DrawCasters(const std::vector<DrawItem>& casters);
  // The texels of the frame's shadow map a drawn caster may have written to.
  ShadowRect ShadowFootprint(const DrawItem& item) const;
  // Copies a square of the kept map into the frame's shadow map.
  void CopyKeptShadows(const ShadowRect& r);
  // gl_camera_pass.cpp: one camera's rectangle, directly or through offscreen targets for
  // the reduced low-quality view and the image effects (motion blur, blur, FXAA, MSAA).
  void DrawCamera(Engine& engine, Camera& cam, int screen_w, int screen_h, const RenderSettings& rs,
                  const SceneLight& light, const Mat4& light_vp);
  // gl_scene_pass.cpp: clear, sky, then the visible meshes (opaque front to back, blended
  // back to front) of one camera into the bound target.
  void DrawSceneInto(Engine& engine, Camera& cam, int w, int h, const RenderSettings& rs,
                     const SceneLight& light, const Mat4& light_vp);
  // gl_sprite_pass.cpp: skid trails, then particles back to front, as camera-facing quads.
  void DrawSprites(Engine& engine, Camera& cam, const Mat4& vp, const RenderSettings& rs,
                   const SceneLight& light);
  // gl_overlay_pass.cpp: the UI draw lists over the whole window.
  void DrawOverlay(int w, int h, const std::vector<const ui::DrawList*>& lists);
  // gl_scene_split.cpp: on llvmpipe, the scene pass ends the driver's scene every few
  // thousand triangles, once the scene before has been drawn, bounding the memory it bins
  // them in. Begin at the start of a scene pass (the first call asks which rasteriser
  // draws); After each of its draws, with the triangles it submitted; Free deletes the fence
  // left.
  bool split_checked = false, split_scenes = false;
  int64_t split_triangles = 0;
  GLsync split_fence = nullptr;  // placed where the last scene ended
  void BeginSceneSplits();
  void SplitSceneAfter(int64_t triangles);
  void FreeSceneSplits();
};

}  // namespace engine::render
