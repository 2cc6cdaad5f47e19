// GlRenderer's set-up: shaders compiled and linked with their uniforms located (those of
// the image effects when first needed), the vertex layouts of sprites, UI and the copy, the
// shadow maps and the white texture.
#include "engine/render/gl_renderer_impl.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "engine/core/log.h"
#include "engine/render/shaders.h"

namespace engine::render {

namespace {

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

// Links a program the first time something draws with it, then releases the compiler's
// tables. A failed link logs one line saying what is `left_out` and is not tried again.
bool LinkOnFirstUse(bool gles, GLuint& id, bool& failed, const char* vs, const char* fs,
                    const char* name, const char* left_out) {
  if (id || failed) return id != 0;
  std::string error;
  id = Link(gles, vs, fs, name, error);
  glReleaseShaderCompiler();
  if (!id) {
    failed = true;
    log::Error(std::string("render: ") + error + "; " + left_out);
  }
  return id != 0;
}

GLint Loc(GLuint p, const char* n) {
  return glGetUniformLocation(p, n);
}

void LocateMesh(MeshProgram& m) {
  const GLuint p = m.id;
  m.view_proj = Loc(p, "u_view_proj");
  m.light_view_proj = Loc(p, "u_light_view_proj");
  m.use_vertex_color = Loc(p, "u_use_vertex_color");
  m.use_texture = Loc(p, "u_use_texture");
  m.unlit = Loc(p, "u_unlit");
  m.texture = Loc(p, "u_texture");
  m.to_light = Loc(p, "u_to_light");
  m.light_color = Loc(p, "u_light_color");
  m.ambient_sky = Loc(p, "u_ambient_sky");
  m.ambient_ground = Loc(p, "u_ambient_ground");
  m.shadow_strength = Loc(p, "u_shadow_strength");
  m.shadow_map = Loc(p, "u_shadow_map");
  m.shadow_texel = Loc(p, "u_shadow_texel");
  m.camera_position = Loc(p, "u_camera_position");
  m.fog = Loc(p, "u_fog");
  m.fog_color = Loc(p, "u_fog_color");
}

}  // namespace

bool GlRenderer::Impl::Init(std::string& error) {
  auto loc = Loc;
  // One program draws every batch of meshes, of one instance or many, and one their shadows.
  if (!(mesh.id = Link(gles, shaders::kMeshVertex, shaders::kMeshFragment, "mesh", error)))
    return false;
  LocateMesh(mesh);
  if (!(shadow.id = Link(gles, shaders::kShadowVertex, shaders::kShadowFragment, "shadow", error)))
    return false;
  shadow.view_proj = loc(shadow.id, "u_view_proj");
  glGenBuffers(1, &instance_vbo);  // before any mesh's vertex array points at it

  GLuint p = 0;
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

  if (!(ui.id = Link(gles, shaders::kUiVertex, shaders::kUiFragment, "ui", error))) return false;
  ui.transform = loc(ui.id, "u_transform");
  ui.texture = loc(ui.id, "u_texture");
  ui.mode = loc(ui.id, "u_mode");

  // The image effects are linked when first drawn with (EnsurePost): the truck game's scenes
  // use none. The UI program draws the sprites and the copy of a view drawn offscreen (the
  // reduced view of the low quality and the automatic scale, the effects' result).
  blur.fragment = shaders::kBlurFragment, blur.name = "blur";
  motion.fragment = shaders::kMotionBlurFragment, motion.name = "motion blur";
  fxaa.fragment = shaders::kFxaaFragment, fxaa.name = "fxaa";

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

  // UI vertices: two-component positions (z reads 0), uv, colour. The copy's triangle is one
  // of them in clip space, uvs 0 to 1 over the viewport.
  auto ui_layout = [] {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ui::UiVertex),
                          (void*)offsetof(ui::UiVertex, position));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ui::UiVertex),
                          (void*)offsetof(ui::UiVertex, uv));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ui::UiVertex),
                          (void*)offsetof(ui::UiVertex, color));
  };
  glGenVertexArrays(1, &ui_vao);
  glGenBuffers(1, &ui_vbo);
  glGenBuffers(1, &ui_ibo);
  glBindVertexArray(ui_vao);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ui_ibo);
  ui_layout();
  const Color white(1, 1, 1, 1);
  const ui::UiVertex copy_triangle[3] = {
      {{-1, -1}, {0, 0}, white}, {{3, -1}, {2, 0}, white}, {{-1, 3}, {0, 2}, white}};
  glGenVertexArrays(1, &copy_vao);
  glGenBuffers(1, &copy_vbo);
  glBindVertexArray(copy_vao);
  glBindBuffer(GL_ARRAY_BUFFER, copy_vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof(copy_triangle), copy_triangle, GL_STATIC_DRAW);
  ui_layout();
  glBindVertexArray(0);

  copy_image = gles ? epoxy_gl_version() >= 32
                    : epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_copy_image");

  const uint16_t farthest = 0xffff;
  glGenTextures(1, &no_shadow_tex);
  DefineShadowTexture(no_shadow_tex, 1, &farthest);
  std::string ignored;
  glGenTextures(1, &white_tex);
  UploadTexture(white_tex, *MakeNamedTexture("white", ignored));
  soft_circle = MakeNamedTexture("soft_circle", ignored);

  // The compiler's own tables (Mesa's: its built-in functions, several MB) wait for the next
  // compile, if any.
  glReleaseShaderCompiler();
  if (GLenum e = glGetError(); e != GL_NO_ERROR) {
    error = "GL error " + std::to_string(e) + " while setting up";
    return false;
  }
  return true;
}

bool GlRenderer::Impl::EnsurePost(PostProgram& post) {
  if (post.id) return true;
  if (!LinkOnFirstUse(gles, post.id, post.failed, shaders::kFullscreenVertex, post.fragment,
                      post.name, "the views that need it are drawn without it"))
    return false;
  const GLuint p = post.id;
  post.source = Loc(p, "u_source");
  post.step = Loc(p, "u_step");
  post.scale = Loc(p, "u_scale");
  post.samples = Loc(p, "u_samples");
  post.texel = Loc(p, "u_texel");
  return true;
}

}  // namespace engine::render
