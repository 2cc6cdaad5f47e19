#include "engine/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <limits>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/camera_math.h"
#include "engine/render/components.h"
#include "engine/render/effects.h"
#include "engine/render/render_quality.h"
#include "engine/render/shaders.h"
#include "engine/render/texture.h"

namespace engine::render {
namespace {

constexpr int kShadowSize = 1024;

GLuint Compile(GLenum kind, const char* header, const char* body, const char* name,
               std::string& error) {
  GLuint s = glCreateShader(kind);
  const char* sources[2] = {header, body};
  glShaderSource(s, 2, sources, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log_text[2048] = {0};
    glGetShaderInfoLog(s, sizeof(log_text) - 1, nullptr, log_text);
    error = std::string("shader ") + name + ": " + log_text;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint Link(bool gles, const char* vs, const char* fs, const char* name, std::string& error) {
  const char* header = shaders::ShaderHeader(gles);
  GLuint v = Compile(GL_VERTEX_SHADER, header, vs, name, error);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, header, fs, name, error);
  if (!f) return glDeleteShader(v), 0;
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log_text[2048] = {0};
    glGetProgramInfoLog(p, sizeof(log_text) - 1, nullptr, log_text);
    error = std::string("program ") + name + ": " + log_text;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

struct MeshProgram {
  GLuint id = 0;
  GLint model, normal_matrix, view_proj, light_view_proj, uv_transform, color, use_vertex_color,
      use_texture, unlit, texture, to_light, light_color, ambient_sky, ambient_ground,
      shadow_strength, shadow_map, shadow_texel, camera_position, fog, fog_color;
};
struct ShadowProgram {
  GLuint id = 0;
  GLint model, view_proj;
};
struct SkyProgram {
  GLuint id = 0;
  GLint camera_rotation, tan_half, top, horizon, bottom, to_light, sun_color, fog, fog_color;
};
struct SpriteProgram {
  GLuint id = 0;
  GLint view_proj, texture, camera_position, fog, fog_color, light_tint;
};
struct UiProgram {
  GLuint id = 0;
  GLint screen, texture, mode;
};
struct PostProgram {
  GLuint id = 0;
  GLint source, step, scale, samples, texel;
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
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
};
struct Target {
  GLuint fbo = 0, color = 0, depth = 0;  // color: texture, or renderbuffer when multisampled
  int width = 0, height = 0, samples = 0;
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

struct SceneLight {
  Vec3 to_light;
  Vec3 color;
  Vec3 ambient;
  bool shadows;
  float shadow_strength;
  float shadow_distance;
};

Vec3 Rgb(const Color& c) {
  return Vec3(c);
}

}  // namespace

struct GlRenderer::Impl {
  bool gles = false;
  MeshProgram mesh;
  ShadowProgram shadow;
  SkyProgram sky;
  SpriteProgram sprite;
  UiProgram ui;
  PostProgram copy, blur, motion, fxaa;
  GLuint empty_vao = 0;
  GLuint sprite_vao = 0, sprite_vbo = 0;
  size_t sprite_capacity = 0;
  GLuint ui_vao = 0, ui_vbo = 0, ui_ibo = 0;
  size_t ui_vbo_capacity = 0, ui_ibo_capacity = 0;
  GLuint shadow_fbo = 0, shadow_tex = 0;
  GLuint white_tex = 0;
  std::shared_ptr<Texture> soft_circle;
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  std::unordered_map<const Texture*, GpuTexture> textures;
  std::unordered_map<const ui::Image*, GpuImage> images;
  Target targets[2];
  Target half[2];  // the blur's half-size ping-pong pair
  Target msaa;
  int64_t frame = 0;

  // Reused every frame so drawing does not allocate once warmed up.
  std::vector<Camera*> cameras;
  std::vector<DrawItem> opaque, blended;
  std::vector<SpriteVertex> sprite_vertices;
  std::vector<std::pair<float, const ParticleSystem*>> systems;
  std::vector<ui::UiVertex> ui_vertices;

  FrameStats* stats = nullptr;

  bool Init(std::string& error);
  GpuMesh* Upload(const std::shared_ptr<Mesh>& m);
  GLuint TextureFor(const std::shared_ptr<Texture>& t);
  GLuint ImageFor(const ui::Image* image);
  void EnsureTarget(Target& t, int w, int h, int samples);
  void DrawShadows(Engine& engine, const SceneLight& light, const Mat4& light_vp);
  void DrawCamera(Engine& engine, Camera& cam, int screen_w, int screen_h, const RenderSettings& rs,
                  const SceneLight& light, const Mat4& light_vp);
  void DrawSceneInto(Engine& engine, Camera& cam, int w, int h, const RenderSettings& rs,
                     const SceneLight& light, const Mat4& light_vp);
  void DrawSprites(Engine& engine, Camera& cam, const Mat4& vp, const RenderSettings& rs,
                   const SceneLight& light);
  void DrawOverlay(int w, int h, const std::vector<const ui::DrawList*>& lists);
  void Fullscreen(const PostProgram& p, GLuint source);
  void Evict();
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}

GlRenderer::~GlRenderer() {
  if (!impl_->empty_vao) return;  // never initialised: no context to free from
  Impl& d = *impl_;
  for (auto& [k, m] : d.meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (auto& [k, t] : d.textures) glDeleteTextures(1, &t.id);
  for (auto& [k, t] : d.images) glDeleteTextures(1, &t.id);
  for (Target* t : {&d.targets[0], &d.targets[1], &d.half[0], &d.half[1], &d.msaa}) {
    glDeleteFramebuffers(1, &t->fbo);
    if (t->samples)
      glDeleteRenderbuffers(1, &t->color);
    else
      glDeleteTextures(1, &t->color);
    glDeleteRenderbuffers(1, &t->depth);
  }
  for (GLuint p : {d.mesh.id, d.shadow.id, d.sky.id, d.sprite.id, d.ui.id, d.copy.id, d.blur.id,
                   d.motion.id, d.fxaa.id})
    glDeleteProgram(p);
  glDeleteFramebuffers(1, &d.shadow_fbo);
  glDeleteTextures(1, &d.shadow_tex);
  glDeleteTextures(1, &d.white_tex);
  GLuint vaos[3] = {d.empty_vao, d.sprite_vao, d.ui_vao};
  glDeleteVertexArrays(3, vaos);
  GLuint buffers[3] = {d.sprite_vbo, d.ui_vbo, d.ui_ibo};
  glDeleteBuffers(3, buffers);
}

bool GlRenderer::Init(bool gles, std::string& error) {
  impl_->gles = gles;
  return impl_->Init(error);
}

bool GlRenderer::Impl::Init(std::string& error) {
  auto loc = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
  if (!(mesh.id = Link(gles, shaders::kMeshVertex, shaders::kMeshFragment, "mesh", error)))
    return false;
  GLuint p = mesh.id;
  mesh.model = loc(p, "u_model");
  mesh.normal_matrix = loc(p, "u_normal_matrix");
  mesh.view_proj = loc(p, "u_view_proj");
  mesh.light_view_proj = loc(p, "u_light_view_proj");
  mesh.uv_transform = loc(p, "u_uv_transform");
  mesh.color = loc(p, "u_color");
  mesh.use_vertex_color = loc(p, "u_use_vertex_color");
  mesh.use_texture = loc(p, "u_use_texture");
  mesh.unlit = loc(p, "u_unlit");
  mesh.texture = loc(p, "u_texture");
  mesh.to_light = loc(p, "u_to_light");
  mesh.light_color = loc(p, "u_light_color");
  mesh.ambient_sky = loc(p, "u_ambient_sky");
  mesh.ambient_ground = loc(p, "u_ambient_ground");
  mesh.shadow_strength = loc(p, "u_shadow_strength");
  mesh.shadow_map = loc(p, "u_shadow_map");
  mesh.shadow_texel = loc(p, "u_shadow_texel");
  mesh.camera_position = loc(p, "u_camera_position");
  mesh.fog = loc(p, "u_fog");
  mesh.fog_color = loc(p, "u_fog_color");

  if (!(shadow.id = Link(gles, shaders::kShadowVertex, shaders::kShadowFragment, "shadow", error)))
    return false;
  shadow.model = loc(shadow.id, "u_model");
  shadow.view_proj = loc(shadow.id, "u_view_proj");

  if (!(sky.id = Link(gles, shaders::kSkyVertex, shaders::kSkyFragment, "sky", error)))
    return false;
  p = sky.id;
  sky.camera_rotation = loc(p, "u_camera_rotation");
  sky.tan_half = loc(p, "u_tan_half");
  sky.top = loc(p, "u_top");
  sky.horizon = loc(p, "u_horizon");
  sky.bottom = loc(p, "u_bottom");
  sky.to_light = loc(p, "u_to_light");
  sky.sun_color = loc(p, "u_sun_color");
  sky.fog = loc(p, "u_fog");
  sky.fog_color = loc(p, "u_fog_color");

  if (!(sprite.id = Link(gles, shaders::kSpriteVertex, shaders::kSpriteFragment, "sprite", error)))
    return false;
  p = sprite.id;
  sprite.view_proj = loc(p, "u_view_proj");
  sprite.texture = loc(p, "u_texture");
  sprite.camera_position = loc(p, "u_camera_position");
  sprite.fog = loc(p, "u_fog");
  sprite.fog_color = loc(p, "u_fog_color");
  sprite.light_tint = loc(p, "u_light_tint");

  if (!(ui.id = Link(gles, shaders::kUiVertex, shaders::kUiFragment, "ui", error))) return false;
  ui.screen = loc(ui.id, "u_screen");
  ui.texture = loc(ui.id, "u_texture");
  ui.mode = loc(ui.id, "u_mode");

  struct {
    PostProgram* program;
    const char* fs;
    const char* name;
  } posts[] = {{&copy, shaders::kCopyFragment, "copy"},
               {&blur, shaders::kBlurFragment, "blur"},
               {&motion, shaders::kMotionBlurFragment, "motion blur"},
               {&fxaa, shaders::kFxaaFragment, "fxaa"}};
  for (auto& post : posts) {
    if (!(post.program->id = Link(gles, shaders::kFullscreenVertex, post.fs, post.name, error)))
      return false;
    p = post.program->id;
    post.program->source = loc(p, "u_source");
    post.program->step = loc(p, "u_step");
    post.program->scale = loc(p, "u_scale");
    post.program->samples = loc(p, "u_samples");
    post.program->texel = loc(p, "u_texel");
  }

  glGenVertexArrays(1, &empty_vao);

  // Sprites: position, uv, colour.
  glGenVertexArrays(1, &sprite_vao);
  glGenBuffers(1, &sprite_vbo);
  glBindVertexArray(sprite_vao);
  glBindBuffer(GL_ARRAY_BUFFER, sprite_vbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                        (void*)offsetof(SpriteVertex, position));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                        (void*)offsetof(SpriteVertex, uv));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                        (void*)offsetof(SpriteVertex, color));

  glGenVertexArrays(1, &ui_vao);
  glGenBuffers(1, &ui_vbo);
  glGenBuffers(1, &ui_ibo);
  glBindVertexArray(ui_vao);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ui_ibo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ui::UiVertex),
                        (void*)offsetof(ui::UiVertex, position));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ui::UiVertex),
                        (void*)offsetof(ui::UiVertex, uv));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ui::UiVertex),
                        (void*)offsetof(ui::UiVertex, color));
  glBindVertexArray(0);

  // Shadow map: a depth texture with hardware comparison.
  glGenTextures(1, &shadow_tex);
  glBindTexture(GL_TEXTURE_2D, shadow_tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadow_fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex, 0);
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    error = "the shadow framebuffer is incomplete";
    return false;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_tex);
  glBindTexture(GL_TEXTURE_2D, white_tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  std::string ignored;
  soft_circle = MakeNamedTexture("soft_circle", ignored);

  if (GLenum e = glGetError(); e != GL_NO_ERROR) {
    error = "GL error " + std::to_string(e) + " while setting up";
    return false;
  }
  return true;
}

GpuMesh* GlRenderer::Impl::Upload(const std::shared_ptr<Mesh>& m) {
  GpuMesh& g = meshes[m.get()];
  if (g.vao && g.version == m->version && g.owner.lock() == m) return &g;
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          (void*)offsetof(Vertex, position));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          (void*)offsetof(Vertex, normal));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, uv));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, color));
  } else {
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  }
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->vertices.size() * sizeof(Vertex)),
               m->vertices.data(), GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(m->indices.size() * sizeof(uint32_t)), m->indices.data(),
               GL_STATIC_DRAW);
  glBindVertexArray(0);
  g.count = static_cast<GLsizei>(m->indices.size());
  g.version = m->version;
  g.owner = m;
  Bounds b = m->ComputeBounds();
  g.center = b.center();
  g.radius = glm::length(b.size()) * 0.5f;
  return &g;
}

GLuint GlRenderer::Impl::TextureFor(const std::shared_ptr<Texture>& t) {
  if (!t || t->width <= 0 || t->height <= 0 ||
      t->pixels.size() < static_cast<size_t>(t->width) * t->height * 4)
    return white_tex;
  GpuTexture& g = textures[t.get()];
  if (g.id && g.version == t->version && g.owner.lock() == t) return g.id;
  if (!g.id) glGenTextures(1, &g.id);
  glBindTexture(GL_TEXTURE_2D, g.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               t->pixels.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  g.version = t->version;
  g.owner = t;
  return g.id;
}

GLuint GlRenderer::Impl::ImageFor(const ui::Image* image) {
  if (!image || image->width <= 0 || image->height <= 0 ||
      (image->channels != 1 && image->channels != 4) ||
      image->pixels.size() < static_cast<size_t>(image->width) * image->height * image->channels)
    return white_tex;
  GpuImage& g = images[image];
  g.last_used = frame;
  if (g.id && g.version == image->version && g.width == image->width && g.height == image->height &&
      g.channels == image->channels)
    return g.id;
  if (!g.id) glGenTextures(1, &g.id);
  glBindTexture(GL_TEXTURE_2D, g.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLenum internal = image->channels == 1 ? GL_R8 : GL_RGBA8;
  GLenum format = image->channels == 1 ? GL_RED : GL_RGBA;
  glTexImage2D(GL_TEXTURE_2D, 0, internal, image->width, image->height, 0, format, GL_UNSIGNED_BYTE,
               image->pixels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  g.version = image->version;
  g.width = image->width;
  g.height = image->height;
  g.channels = image->channels;
  return g.id;
}

void GlRenderer::Impl::EnsureTarget(Target& t, int w, int h, int samples) {
  if (t.fbo && t.width == w && t.height == h && t.samples == samples) return;
  if (t.fbo) {
    glDeleteFramebuffers(1, &t.fbo);
    if (t.samples)
      glDeleteRenderbuffers(1, &t.color);
    else
      glDeleteTextures(1, &t.color);
    glDeleteRenderbuffers(1, &t.depth);
  }
  t.width = w, t.height = h, t.samples = samples;
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  if (samples) {
    glGenRenderbuffers(1, &t.color);
    glBindRenderbuffer(GL_RENDERBUFFER, t.color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
  } else {
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
  }
  glGenRenderbuffers(1, &t.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
  if (samples)
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
  else
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    log::Error("render: an offscreen target of " + std::to_string(w) + "x" + std::to_string(h) +
               " is incomplete; image effects will look wrong");
}

void GlRenderer::Impl::Fullscreen(const PostProgram& p, GLuint source) {
  glUseProgram(p.id);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, source);
  glUniform1i(p.source, 0);
  glBindVertexArray(empty_vao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

void GlRenderer::Impl::Evict() {
  // Meshes and textures whose assets are gone; UI images unused for a few seconds.
  for (auto it = meshes.begin(); it != meshes.end();) {
    if (it->second.owner.expired()) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      it = meshes.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = textures.begin(); it != textures.end();) {
    if (it->second.owner.expired()) {
      glDeleteTextures(1, &it->second.id);
      it = textures.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = images.begin(); it != images.end();) {
    if (frame - it->second.last_used > 300) {
      glDeleteTextures(1, &it->second.id);
      it = images.erase(it);
    } else {
      ++it;
    }
  }
}

void GlRenderer::Render(Engine& engine, int width, int height,
                        const std::vector<const ui::DrawList*>& overlay) {
  Impl& d = *impl_;
  stats_ = {};
  d.stats = &stats_;
  ++d.frame;
  if (d.frame % 120 == 0) d.Evict();

  // Scene-wide settings: the first active RenderSettings and Light of this engine.
  static const RenderSettings kDefaultSettings;
  const RenderSettings* rs = &kDefaultSettings;
  for (RenderSettings* s : RenderSettings::All())
    if (&s->engine() == &engine && s->is_active_and_enabled()) {
      rs = s;
      break;
    }
  SceneLight light{glm::normalize(Vec3(0.4f, 0.8f, -0.45f)),
                   Vec3(1, 0.96f, 0.88f),
                   Vec3(0.45f, 0.5f, 0.6f),
                   true,
                   0.55f,
                   80};
  for (Light* l : Light::All())
    if (&l->engine() == &engine && l->is_active_and_enabled()) {
      light.to_light = -glm::normalize(l->transform()->forward());
      light.color = Rgb(l->color) * l->intensity;
      light.ambient = Rgb(l->ambient);
      light.shadows = l->shadows && l->shadow_strength > 0;
      light.shadow_strength = math::Clamp01(l->shadow_strength);
      light.shadow_distance = std::max(5.0f, l->shadow_distance);
      break;
    }

  d.cameras.clear();
  for (Camera* c : Camera::All())
    if (&c->engine() == &engine && c->is_active_and_enabled()) d.cameras.push_back(c);
  std::stable_sort(d.cameras.begin(), d.cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  stats_.cameras = static_cast<int>(d.cameras.size());

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0.06f, 0.07f, 0.08f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // One shadow map per frame, placed round the first camera's view.
  Mat4 light_vp(1.0f);
  if (GetRenderQuality() == RenderQuality::kLow) light.shadows = false;
  if (!d.cameras.empty() && light.shadows) {
    const Transform& ct = *d.cameras.front()->transform();
    Vec3 fwd = ct.forward();
    fwd.y = 0;
    fwd = glm::length(fwd) > 1e-4f ? glm::normalize(fwd) : Vec3(0, 0, 1);
    const float extent = light.shadow_distance;
    Vec3 focus = ct.position() + fwd * (extent * 0.35f);
    light_vp = LightViewProjection(-light.to_light, focus, extent, extent * 3);
    // Snap to whole texels so edges do not crawl as the camera moves.
    Vec4 origin = light_vp * Vec4(0, 0, 0, 1);
    Vec2 texels = Vec2(origin) * (kShadowSize * 0.5f);
    Vec2 snapped = glm::round(texels);
    light_vp =
        glm::translate(Mat4(1), Vec3((snapped - texels) / (kShadowSize * 0.5f), 0)) * light_vp;
    d.DrawShadows(engine, light, light_vp);
  } else {
    light.shadows = false;
  }

  for (Camera* cam : d.cameras) d.DrawCamera(engine, *cam, width, height, *rs, light, light_vp);

  d.DrawOverlay(width, height, overlay);
  glBindVertexArray(0);
  glUseProgram(0);
}

void GlRenderer::Impl::DrawShadows(Engine& engine, const SceneLight&, const Mat4& light_vp) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
  glViewport(0, 0, kShadowSize, kShadowSize);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);  // thin pieces and open meshes cast from both sides
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  glUseProgram(shadow.id);
  glUniformMatrix4fv(shadow.view_proj, 1, GL_FALSE, glm::value_ptr(light_vp));
  Frustum frustum(light_vp);
  for (MeshRenderer* r : MeshRenderer::All()) {
    if (&r->engine() != &engine || !r->cast_shadows || !r->mesh || r->color.a < 0.5f ||
        !r->is_active_and_enabled())
      continue;
    GpuMesh* g = Upload(r->mesh.asset);
    if (!g->count) continue;
    const Mat4& model = r->transform()->local_to_world();
    float scale = std::max(
        {glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
    if (!frustum.Sees(Vec3(model * Vec4(g->center, 1)), g->radius * scale)) continue;
    glUniformMatrix4fv(shadow.model, 1, GL_FALSE, glm::value_ptr(model));
    glBindVertexArray(g->vao);
    glDrawElements(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr);
    ++stats->draw_calls;
    stats->triangles += g->count / 3;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::Impl::DrawCamera(Engine& engine, Camera& cam, int screen_w, int screen_h,
                                  const RenderSettings& rs, const SceneLight& light,
                                  const Mat4& light_vp) {
  int rect[4];
  cam.PixelRect(screen_w, screen_h, rect);
  const int w = rect[2], h = rect[3];
  GameObject* obj = cam.game_object();
  auto* aa = obj->GetComponent<Antialiasing>();
  auto* blur_fx = obj->GetComponent<BlurEffect>();
  auto* motion_fx = obj->GetComponent<MotionBlurEffect>();
  const bool high = GetRenderQuality() == RenderQuality::kHigh;
  const bool use_msaa = high && aa && aa->enabled() && aa->mode == AntialiasingMode::kMsaa;
  const bool use_fxaa = high && aa && aa->enabled() && aa->mode == AntialiasingMode::kFxaa;
  const bool use_blur = high && blur_fx && blur_fx->enabled() && blur_fx->radius > 0;
  const bool use_motion = high && motion_fx && motion_fx->enabled() &&
                          glm::length(motion_fx->preview_scale * motion_fx->strength) > 1e-5f;
  const bool offscreen = use_msaa || use_fxaa || use_blur || use_motion;
  const bool keeps_colour =
      cam.clear_flags == ClearFlags::kDepthOnly || cam.clear_flags == ClearFlags::kNothing;

  if (!high && !keeps_colour) {
    // Fewer pixels to shade: the view at a reduced size, stretched over its rectangle.
    const int sw = std::max(1, static_cast<int>(w * kLowQualityScale));
    const int sh = std::max(1, static_cast<int>(h * kLowQualityScale));
    EnsureTarget(targets[0], sw, sh, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, targets[0].fbo);
    glViewport(0, 0, sw, sh);
    glDisable(GL_SCISSOR_TEST);
    DrawSceneInto(engine, cam, sw, sh, rs, light, light_vp);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(rect[0], rect[1], w, h);
    Fullscreen(copy, targets[0].color);
    ++stats->draw_calls;
    return;
  }

  if (!offscreen) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(rect[0], rect[1], w, h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(rect[0], rect[1], w, h);
    DrawSceneInto(engine, cam, w, h, rs, light, light_vp);
    glDisable(GL_SCISSOR_TEST);
    return;
  }

  EnsureTarget(targets[0], w, h, 0);
  if (use_msaa) {
    int samples = aa->msaa_samples <= 2 ? 2 : (aa->msaa_samples <= 4 ? 4 : 8);
    GLint max_samples = 4;
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    EnsureTarget(msaa, w, h, std::min(samples, static_cast<int>(max_samples)));
    glBindFramebuffer(GL_FRAMEBUFFER, msaa.fbo);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, targets[0].fbo);
    if (keeps_colour) {
      // Start from what earlier cameras drew in this rectangle.
      glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
      glBlitFramebuffer(rect[0], rect[1], rect[0] + w, rect[1] + h, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
      glBindFramebuffer(GL_FRAMEBUFFER, targets[0].fbo);
    }
  }
  glViewport(0, 0, w, h);
  glDisable(GL_SCISSOR_TEST);
  DrawSceneInto(engine, cam, w, h, rs, light, light_vp);
  if (use_msaa) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targets[0].fbo);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  int src = 0;
  auto pass = [&](const PostProgram& p, auto&& set_uniforms) {
    EnsureTarget(targets[1 - src], w, h, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, targets[1 - src].fbo);
    glViewport(0, 0, w, h);
    glUseProgram(p.id);
    set_uniforms();
    Fullscreen(p, targets[src].color);
    src = 1 - src;
    ++stats->draw_calls;
  };
  if (use_motion) {
    pass(motion, [&] {
      const Vec3 scale = motion_fx->preview_scale * motion_fx->strength;
      glUniform3fv(motion.scale, 1, glm::value_ptr(scale));
      glUniform1i(motion.samples, std::clamp(motion_fx->samples, 2, 16));
    });
  }
  GLuint result = targets[src].color;
  if (use_blur) {
    // The blur runs at half size, a quarter of the pixels: its passes were the costliest part
    // of a frame on a software rasteriser, and the result is soft anyway. The taps keep their
    // screen distance, so the blur looks the same; the final copy scales it back up.
    const int bw = std::max(1, w / 2), bh = std::max(1, h / 2);
    int dst = 0;
    auto half_pass = [&](float dx, float dy) {
      EnsureTarget(half[dst], bw, bh, 0);
      glBindFramebuffer(GL_FRAMEBUFFER, half[dst].fbo);
      glViewport(0, 0, bw, bh);
      glUseProgram(blur.id);
      glUniform2f(blur.step, dx, dy);
      Fullscreen(blur, result);
      result = half[dst].color;
      dst = 1 - dst;
      ++stats->draw_calls;
    };
    int passes = std::clamp(blur_fx->passes, 1, 4);
    for (int i = 0; i < passes; ++i) {
      float r = blur_fx->radius * (1.0f + i * 0.5f);
      half_pass(r / w, 0);
      half_pass(0, r / h);
    }
  } else if (use_fxaa) {
    // A blurred image has no jagged edges to smooth.
    pass(fxaa, [&] { glUniform2f(fxaa.texel, 1.0f / w, 1.0f / h); });
    result = targets[src].color;
  }

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(rect[0], rect[1], w, h);
  Fullscreen(copy, result);
  ++stats->draw_calls;
}

void GlRenderer::Impl::DrawSceneInto(Engine& engine, Camera& cam, int w, int h,
                                     const RenderSettings& rs, const SceneLight& light,
                                     const Mat4& light_vp) {
  const Mat4 view = cam.view_matrix();
  const Mat4 proj = ProjectionMatrix(cam.projection(w, h));
  const Mat4 vp = proj * view;
  const Vec3 cam_pos = cam.transform()->position();
  // Low quality draws nothing beyond its reach, and the fog closes in to hide the edge.
  const bool low = GetRenderQuality() == RenderQuality::kLow;
  const float reach = low ? (rs.fog ? std::min(rs.fog_end, kLowQualityReach) : kLowQualityReach)
                          : std::numeric_limits<float>::max();
  const float fog_end = low ? std::min(rs.fog_end, reach) : rs.fog_end;
  const float fog_start = low ? std::min(rs.fog_start, fog_end * 0.5f) : rs.fog_start;
  const Vec4 fog(fog_start, fog_end, rs.fog || low ? 1.0f : 0.0f, 0);

  glDepthMask(GL_TRUE);
  switch (cam.clear_flags) {
    case ClearFlags::kSkybox:
    case ClearFlags::kSolidColor: {
      Color bg = cam.clear_flags == ClearFlags::kSolidColor ? cam.background : rs.sky_horizon;
      glClearColor(bg.r, bg.g, bg.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    }
    case ClearFlags::kDepthOnly:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case ClearFlags::kNothing:
      break;
  }

  if (cam.clear_flags == ClearFlags::kSkybox) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(sky.id);
    glm::mat3 rot = glm::mat3_cast(cam.transform()->rotation());
    glUniformMatrix3fv(sky.camera_rotation, 1, GL_FALSE, glm::value_ptr(rot));
    if (cam.orthographic) {
      glUniform2f(sky.tan_half, 0, 0);
    } else {
      float ty = std::tan(math::Clamp(cam.field_of_view, 1, 179) * 0.5f * math::kDegToRad);
      glUniform2f(sky.tan_half, ty * w / std::max(h, 1), ty);
    }
    glUniform3fv(sky.top, 1, glm::value_ptr(Rgb(rs.sky_top)));
    glUniform3fv(sky.horizon, 1, glm::value_ptr(Rgb(rs.sky_horizon)));
    glUniform3fv(sky.bottom, 1, glm::value_ptr(Rgb(rs.sky_bottom)));
    glUniform3fv(sky.to_light, 1, glm::value_ptr(light.to_light));
    glUniform3fv(sky.sun_color, 1, glm::value_ptr(light.color));
    glUniform4fv(sky.fog, 1, glm::value_ptr(fog));
    glUniform3fv(sky.fog_color, 1, glm::value_ptr(Rgb(rs.fog_color)));
    glBindVertexArray(empty_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats->draw_calls;
  }

  // Visible meshes, opaque ones front to back, blended ones back to front.
  opaque.clear();
  blended.clear();
  Frustum frustum(vp);
  for (MeshRenderer* r : MeshRenderer::All()) {
    if (&r->engine() != &engine || !r->mesh || !r->is_active_and_enabled()) continue;
    if (!(cam.culling_mask & (1 << (r->game_object()->layer() & 31)))) continue;
    GpuMesh* g = Upload(r->mesh.asset);
    if (!g->count) continue;
    const Mat4& model = r->transform()->local_to_world();
    float scale = std::max(
        {glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
    Vec3 center = Vec3(model * Vec4(g->center, 1));
    if (!frustum.Sees(center, g->radius * scale)) continue;
    DrawItem item{r, g, model, glm::distance(center, cam_pos)};
    if (item.distance - g->radius * scale > reach) continue;
    (r->color.a < 0.999f ? blended : opaque).push_back(item);
  }
  std::sort(opaque.begin(), opaque.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.distance < b.distance; });
  std::sort(blended.begin(), blended.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // the view's Z mirror turns outward faces clockwise on screen
  glUseProgram(mesh.id);
  glUniformMatrix4fv(mesh.view_proj, 1, GL_FALSE, glm::value_ptr(vp));
  glUniformMatrix4fv(mesh.light_view_proj, 1, GL_FALSE, glm::value_ptr(light_vp));
  glUniform3fv(mesh.to_light, 1, glm::value_ptr(light.to_light));
  glUniform3fv(mesh.light_color, 1, glm::value_ptr(light.color));
  glUniform3fv(mesh.ambient_sky, 1, glm::value_ptr(light.ambient));
  Vec3 ground = light.ambient * 0.55f + Rgb(rs.sky_bottom) * 0.1f;
  glUniform3fv(mesh.ambient_ground, 1, glm::value_ptr(ground));
  glUniform3fv(mesh.camera_position, 1, glm::value_ptr(cam_pos));
  glUniform4fv(mesh.fog, 1, glm::value_ptr(fog));
  glUniform3fv(mesh.fog_color, 1, glm::value_ptr(Rgb(rs.fog_color)));
  glUniform2f(mesh.shadow_texel, 1.0f / kShadowSize, 1.0f / kShadowSize);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadow_tex);
  glUniform1i(mesh.shadow_map, 1);
  glUniform1i(mesh.texture, 0);
  glActiveTexture(GL_TEXTURE0);

  auto draw = [&](const DrawItem& item) {
    const MeshRenderer& r = *item.renderer;
    glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(item.model)));
    glUniformMatrix4fv(mesh.model, 1, GL_FALSE, glm::value_ptr(item.model));
    glUniformMatrix3fv(mesh.normal_matrix, 1, GL_FALSE, glm::value_ptr(normal));
    glUniform4f(mesh.uv_transform, r.texture_scale.x, r.texture_scale.y, r.texture_offset.x,
                r.texture_offset.y);
    glUniform4fv(mesh.color, 1, glm::value_ptr(r.color));
    glUniform1f(mesh.use_vertex_color, r.vertex_colors ? 1.0f : 0.0f);
    glUniform1f(mesh.unlit, r.unlit ? 1.0f : 0.0f);
    glUniform1f(mesh.shadow_strength,
                light.shadows && r.receive_shadows ? light.shadow_strength : 0.0f);
    if (r.texture) {
      glBindTexture(GL_TEXTURE_2D, TextureFor(r.texture.asset));
      glUniform1f(mesh.use_texture, 1);
    } else {
      glUniform1f(mesh.use_texture, 0);
    }
    glBindVertexArray(item.mesh->vao);
    glDrawElements(GL_TRIANGLES, item.mesh->count, GL_UNSIGNED_INT, nullptr);
    ++stats->draw_calls;
    stats->triangles += item.mesh->count / 3;
  };
  glDisable(GL_BLEND);
  for (const DrawItem& item : opaque) draw(item);
  if (!blended.empty()) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const DrawItem& item : blended) draw(item);
    glDepthMask(GL_TRUE);
  }
  DrawSprites(engine, cam, vp, rs, light);
}

void GlRenderer::Impl::DrawSprites(Engine& engine, Camera& cam, const Mat4& vp,
                                   const RenderSettings& rs, const SceneLight& light) {
  const Transform& ct = *cam.transform();
  const Vec3 cam_pos = ct.position(), right = ct.right(), up = ct.up();
  const int mask = cam.culling_mask;
  auto visible = [&](const Component& c) {
    return &c.engine() == &engine && c.is_active_and_enabled() &&
           (mask & (1 << (c.game_object()->layer() & 31)));
  };
  systems.clear();
  for (ParticleSystem* ps : ParticleSystem::All())
    if (visible(*ps) && ps->particle_count() > 0)
      systems.push_back({glm::distance(ps->transform()->position(), cam_pos), ps});
  bool any_trail = false;
  for (TrailRenderer* t : TrailRenderer::All()) any_trail |= visible(*t) && t->point_count() > 1;
  if (systems.empty() && !any_trail) return;
  std::sort(systems.begin(), systems.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });

  glUseProgram(sprite.id);
  glUniformMatrix4fv(sprite.view_proj, 1, GL_FALSE, glm::value_ptr(vp));
  glUniform3fv(sprite.camera_position, 1, glm::value_ptr(cam_pos));
  Vec4 fog(rs.fog_start, rs.fog_end, rs.fog ? 1.0f : 0.0f, 0);
  glUniform4fv(sprite.fog, 1, glm::value_ptr(fog));
  glUniform3fv(sprite.fog_color, 1, glm::value_ptr(Rgb(rs.fog_color)));
  glUniform1i(sprite.texture, 0);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(sprite_vao);
  glBindBuffer(GL_ARRAY_BUFFER, sprite_vbo);
  const Vec3 lit = glm::min(light.ambient + light.color * 0.6f, Vec3(1.2f));

  auto flush = [&](GLuint texture, bool additive) {
    if (sprite_vertices.empty()) return;
    size_t bytes = sprite_vertices.size() * sizeof(SpriteVertex);
    if (bytes > sprite_capacity) {
      sprite_capacity = std::max(bytes, sprite_capacity * 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sprite_capacity), nullptr,
                   GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), sprite_vertices.data());
    if (additive)
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(sprite_vertices.size()));
    ++stats->draw_calls;
    stats->triangles += static_cast<int64_t>(sprite_vertices.size() / 3);
    sprite_vertices.clear();
  };
  auto quad = [&](const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& e, const Color& ca,
                  const Color& cb) {
    // a-b on one end, e-c on the other; ca colours a/b, cb colours c/e.
    sprite_vertices.push_back({a, {0, 0}, ca});
    sprite_vertices.push_back({b, {1, 0}, ca});
    sprite_vertices.push_back({c, {1, 1}, cb});
    sprite_vertices.push_back({a, {0, 0}, ca});
    sprite_vertices.push_back({c, {1, 1}, cb});
    sprite_vertices.push_back({e, {0, 1}, cb});
  };

  // Trails first: they lie on the ground, under any smoke.
  glUniform3f(sprite.light_tint, lit.x, lit.y, lit.z);
  for (TrailRenderer* t : TrailRenderer::All()) {
    if (!visible(*t) || t->point_count() < 2) continue;
    const auto& pts = t->points();
    const float half = t->width * 0.5f;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      if (pts[i + 1].break_before) continue;
      Color c0 = t->color, c1 = t->color;
      c0.a *= t->Fade(pts[i]);
      c1.a *= t->Fade(pts[i + 1]);
      quad(pts[i].position - pts[i].side * half, pts[i].position + pts[i].side * half,
           pts[i + 1].position + pts[i + 1].side * half,
           pts[i + 1].position - pts[i + 1].side * half, c0, c1);
    }
    flush(white_tex, false);
  }

  for (const auto& [dist, ps] : systems) {
    glUniform3f(sprite.light_tint, ps->additive ? 1.0f : lit.x, ps->additive ? 1.0f : lit.y,
                ps->additive ? 1.0f : lit.z);
    for (const Particle& p : ps->particles()) {
      float s = ps->SizeOf(p) * 0.5f;
      Color c = ps->ColorOf(p);
      float cs = std::cos(p.spin) * s, sn = std::sin(p.spin) * s;
      Vec3 rx = right * cs + up * sn, ry = up * cs - right * sn;
      quad(p.position - rx - ry, p.position + rx - ry, p.position + rx + ry, p.position - rx + ry,
           c, c);
    }
    flush(TextureFor(ps->texture ? ps->texture.asset : soft_circle), ps->additive);
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void GlRenderer::Impl::DrawOverlay(int w, int h, const std::vector<const ui::DrawList*>& lists) {
  bool any = false;
  for (const ui::DrawList* l : lists) any |= l && !l->commands.empty();
  if (!any) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, w, h);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(ui.id);
  glUniform2f(ui.screen, static_cast<float>(w), static_cast<float>(h));
  glUniform1i(ui.texture, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(ui_vao);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ui_ibo);
  for (const ui::DrawList* l : lists) {
    if (!l || l->commands.empty() || l->vertices.empty()) continue;
    size_t vbytes = l->vertices.size() * sizeof(ui::UiVertex);
    size_t ibytes = l->indices.size() * sizeof(uint32_t);
    if (vbytes > ui_vbo_capacity) {
      ui_vbo_capacity = std::max(vbytes, ui_vbo_capacity * 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_vbo_capacity), nullptr,
                   GL_STREAM_DRAW);
    }
    if (ibytes > ui_ibo_capacity) {
      ui_ibo_capacity = std::max(ibytes, ui_ibo_capacity * 2);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_ibo_capacity), nullptr,
                   GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), l->vertices.data());
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), l->indices.data());
    for (const ui::DrawCommand& c : l->commands) {
      if (c.index_count == 0 || c.first_index + c.index_count > l->indices.size()) continue;
      if (c.clip.z > 0 && c.clip.w > 0) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(static_cast<GLint>(c.clip.x), static_cast<GLint>(h - (c.clip.y + c.clip.w)),
                  static_cast<GLsizei>(c.clip.z), static_cast<GLsizei>(c.clip.w));
      } else {
        glDisable(GL_SCISSOR_TEST);
      }
      int mode = 0;
      if (c.texture) {
        glBindTexture(GL_TEXTURE_2D, ImageFor(c.texture));
        mode = c.texture->channels == 1 ? 2 : 1;
      }
      glUniform1i(ui.mode, mode);
      glDrawElements(
          GL_TRIANGLES, static_cast<GLsizei>(c.index_count), GL_UNSIGNED_INT,
          reinterpret_cast<void*>(static_cast<uintptr_t>(c.first_index) * sizeof(uint32_t)));
      ++stats->draw_calls;
      stats->ui_quads += static_cast<int>(c.index_count / 6);
    }
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
}

bool GlRenderer::ReadPixels(int width, int height, std::vector<uint8_t>& rgba) {
  if (width <= 0 || height <= 0) return false;
  std::vector<uint8_t> raw(static_cast<size_t>(width) * height * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  if (glGetError() != GL_NO_ERROR) return false;
  rgba.resize(raw.size());
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::copy_n(&raw[static_cast<size_t>(height - 1 - y) * row], row,
                &rgba[static_cast<size_t>(y) * row]);
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the window is opaque
  return true;
}

}  // namespace engine::render
