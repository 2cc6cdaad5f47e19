// GlRenderer's set-up: shaders compiled and linked with their uniforms located (those of
// sprites and image effects when first needed), the vertex layouts of sprites and UI, the
// shadow maps and the white texture.
#include "engine/render/gl_renderer_impl.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "engine/core/log.h"
#include "engine/render/shaders.h"

namespace engine::render {

namespace {

GLuint Compile(GLenum kind, const char* header, const char* prelude, const char* body,
               const char* name, std::string& error) {
  GLuint s = glCreateShader(kind);
  const char* sources[3] = {header, prelude, body};
  glShaderSource(s, 3, sources, nullptr);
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

// `vertex_prelude` goes between the version line and the vertex shader's source.
GLuint Link(bool gles, const char* vs, const char* fs, const char* name, std::string& error,
            const char* vertex_prelude = "") {
  const char* header = shaders::ShaderHeader(gles);
  GLuint v = Compile(GL_VERTEX_SHADER, header, vertex_prelude, vs, name, error);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, header, "", fs, name, error);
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

// Links a program the first time something draws with it, then (with `release`) releases
// the compiler's tables. A failed link logs one line saying what is `left_out` and is not
// tried again.
bool LinkOnFirstUse(bool gles, GLuint& id, bool& failed, const char* vs, const char* fs,
                    const char* name, const char* left_out, bool release) {
  if (id || failed) return id != 0;
  std::string error;
  id = Link(gles, vs, fs, name, error);
  if (release) glReleaseShaderCompiler();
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
  ui.screen = loc(ui.id, "u_screen");
  ui.texture = loc(ui.id, "u_texture");
  ui.mode = loc(ui.id, "u_mode");

  // The image effects are linked when first drawn with (EnsurePost): the truck game's scenes
  // use none; the sprites once a scene shows an emitter or a trail (DrawSprites). The copy
  // of a reduced view (the automatic scale's first drop) is linked now, with the others:
  // linked later, it would build the compiler's tables again, several MB in mid-race.
  copy.fragment = shaders::kCopyFragment, copy.name = "copy";
  blur.fragment = shaders::kBlurFragment, blur.name = "blur";
  motion.fragment = shaders::kMotionBlurFragment, motion.name = "motion blur";
  fxaa.fragment = shaders::kFxaaFragment, fxaa.name = "fxaa";
  setting_up = true;
  EnsurePost(copy);
  setting_up = false;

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

bool GlRenderer::Impl::EnsureSprite() {
  if (sprite.id) return true;
  if (!LinkOnFirstUse(gles, sprite.id, sprite.failed, shaders::kSpriteVertex,
                      shaders::kSpriteFragment, "sprite", "particles and trails are not drawn",
                      !setting_up))
    return false;
  const GLuint p = sprite.id;
  sprite.view_proj = Loc(p, "u_view_proj");
  sprite.texture = Loc(p, "u_texture");
  sprite.camera_position = Loc(p, "u_camera_position");
  sprite.fog = Loc(p, "u_fog");
  sprite.fog_color = Loc(p, "u_fog_color");
  sprite.light_tint = Loc(p, "u_light_tint");
  return true;
}

bool GlRenderer::Impl::EnsurePost(PostProgram& post) {
  if (post.id) return true;
  if (!LinkOnFirstUse(gles, post.id, post.failed, shaders::kFullscreenVertex, post.fragment,
                      post.name, "the views that need it are drawn without it", !setting_up))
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
