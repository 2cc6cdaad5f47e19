// GlRenderer's GPU resources: meshes, textures and UI images uploaded when their version
// changes and freed once their asset is gone (or, for UI images, unused for a while), and the
// offscreen targets of the image effects.
#include "engine/render/gl_renderer_impl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/render/flat_weld.h"
#include "engine/render/packed_vertex.h"

namespace engine::render {

namespace {

// The GPU's vertices, each a copy of its source mesh vertex.
void Pack(const std::vector<Vertex>& in, const std::vector<uint32_t>& source, size_t stride,
          uint8_t* out) {
  for (size_t i = 0; i < source.size(); ++i) PackVertex(in[source[i]], stride, out + i * stride);
}

// Vertex numbers below 65,536 as 16-bit values.
void NarrowIndices(const std::vector<uint32_t>& in, uint16_t* out) {
  for (size_t i = 0; i < in.size(); ++i) out[i] = static_cast<uint16_t>(in[i]);
}

}  // namespace

GpuMesh* GlRenderer::Impl::Upload(const std::shared_ptr<Mesh>& m, bool uv) {
  GpuMesh& g = meshes[m.get()];
  const bool current = g.vao && g.version == m->version && g.owner.lock() == m;
  // A mesh first drawn untextured and then with a texture is sent again with its uvs, when it
  // still has them (a drawn-only mesh gave them up: it goes on without).
  if (current && (g.has_uv || !uv || m->vertices.empty())) return &g;
  const bool with_uv = uv || g.has_uv;
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    EnableInstanceAttributes();  // before the mesh's own buffer is bound
  } else {
    glBindVertexArray(g.vao);
  }
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  const GLsizei stride = with_uv ? sizeof(PackedVertex) : kStrideWithoutUv;
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(PackedVertex, position));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_INT_2_10_10_10_REV, GL_TRUE, stride,
                        (void*)offsetof(PackedVertex, normal));
  if (with_uv) {
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(PackedVertex, uv));
  } else {
    glDisableVertexAttribArray(2);
  }
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        (void*)offsetof(PackedVertex, color));
  g.has_uv = with_uv;
  // Triangles that meet share their corners (the shaders take a face's normal and colour from
  // its last one), packed straight into the buffer.
  const FlatWeld weld = WeldFlat(*m, with_uv);
  if (weld.mixed_triangles > 0 && !warned_mixed_corners) {
    // Every mesh the game makes is flat; a smooth one would look faceted, not broken.
    log::Warning("render: a mesh has triangles whose corners differ in normal or colour; each "
                 "is drawn with its last corner's");
    warned_mixed_corners = true;
  }
  const auto vbytes = static_cast<GLsizeiptr>(weld.source.size() * stride);
  glBufferData(GL_ARRAY_BUFFER, vbytes, nullptr, GL_STATIC_DRAW);
  if (vbytes > 0) {
    void* mapped = glMapBufferRange(GL_ARRAY_BUFFER, 0, vbytes,
                                    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    if (mapped) {
      Pack(m->vertices, weld.source, stride, static_cast<uint8_t*>(mapped));
      glUnmapBuffer(GL_ARRAY_BUFFER);
    } else {
      std::vector<uint8_t> packed(static_cast<size_t>(vbytes));
      Pack(m->vertices, weld.source, stride, packed.data());
      glBufferSubData(GL_ARRAY_BUFFER, 0, vbytes, packed.data());
    }
  }
  // Indices of 16 bits where the vertices allow: half the buffer (most meshes have fewer than
  // 65,536 vertices).
  g.index_type = weld.source.size() <= 65536 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  const std::vector<uint32_t>& indices = weld.indices;
  if (g.index_type == GL_UNSIGNED_SHORT) {
    const auto ibytes = static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t));
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, ibytes, nullptr, GL_STATIC_DRAW);
    if (ibytes > 0) {
      void* mapped = glMapBufferRange(GL_ELEMENT_ARRAY_BUFFER, 0, ibytes,
                                      GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
      if (mapped) {
        NarrowIndices(indices, static_cast<uint16_t*>(mapped));
        glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
      } else {
        std::vector<uint16_t> narrow(indices.size());
        NarrowIndices(indices, narrow.data());
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ibytes, narrow.data());
      }
    }
  } else {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
  }
  glBindVertexArray(0);
  g.count = static_cast<GLsizei>(indices.size());
  g.version = m->version;
  g.owner = m;
  Bounds b = m->ComputeBounds();
  g.center = b.center();
  g.radius = glm::length(b.size()) * 0.5f;
  if (m->drawn_only) {
    // Nothing else reads them: the GPU's copy is the only one kept. (Assigning {} would empty
    // them and keep their memory.)
    std::vector<Vertex>().swap(m->vertices);
    std::vector<uint32_t>().swap(m->indices);
  }
  return &g;
}

void GlRenderer::Impl::UploadTexture(GLuint id, const Texture& t) {
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The levels are halved here, not by glGenerateMipmap: llvmpipe would compile a blit
  // shader for it, two variants of several MB while they compile.
  int w = t.width, h = t.height, level = 0;
  const uint8_t* pixels = t.pixels.data();
  for (;;) {
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    if (w == 1 && h == 1) break;
    std::vector<uint8_t>& next = mip_scratch[level % 2];
    HalveRgba(pixels, w, h, next);
    pixels = next.data();
    w = std::max(1, w / 2), h = std::max(1, h / 2), ++level;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

GLuint GlRenderer::Impl::TextureFor(const std::shared_ptr<Texture>& t) {
  if (!t || t->width <= 0 || t->height <= 0 ||
      t->pixels.size() < static_cast<size_t>(t->width) * t->height * 4)
    return white_tex;
  GpuTexture& g = textures[t.get()];
  if (g.id && g.version == t->version && g.owner.lock() == t) return g.id;
  if (!g.id) glGenTextures(1, &g.id);
  UploadTexture(g.id, *t);
  g.version = t->version;
  g.owner = t;
  return g.id;
}

GLuint GlRenderer::Impl::ImageFor(const ui::Image* image) {
  if (image && image->gpu_only) {
    auto it = images.find(image);
    if (it == images.end()) return white_tex;  // not synced (SyncGpuOnlyImage) this frame
    it->second.last_used = frame;
    return it->second.id;
  }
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

void GlRenderer::Impl::SyncGpuOnlyImage(const ui::Image& image) {
  if (image.width <= 0 || image.height <= 0 || (image.channels != 1 && image.channels != 4)) return;
  GpuImage& g = images[&image];
  g.last_used = frame;
  g.gpu_only = true;
  if (g.id && g.version == image.version) return;
  // Patches another renderer took are not in a texture made now: the owner writes them again.
  if (!g.id && image.patches_taken > 0) image.lost = true;
  const GLenum internal = image.channels == 1 ? GL_R8 : GL_RGBA8;
  const GLenum format = image.channels == 1 ? GL_RED : GL_RGBA;
  const bool zero = !g.id || g.cleared != image.cleared;
  if (zero || g.width != image.width || g.height != image.height) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, image.width, image.height, 0, format, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Zeroed by a clear through a framebuffer, and the rows the old texture had copied over.
    GLuint fbo[2] = {0, 0};
    glGenFramebuffers(2, fbo);
    gl.Scissor(false);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo[0]);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!zero) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo[1]);
      glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.id, 0);
      const int w = std::min(g.width, image.width), h = std::min(g.height, image.height);
      glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glDeleteFramebuffers(2, fbo);
    gl.ForgetFramebuffer();
    if (g.id) glDeleteTextures(1, &g.id);
    g.id = tex;
  } else {
    glBindTexture(GL_TEXTURE_2D, g.id);
  }
  gl.ForgetTextures();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (const ui::ImagePatch& p : image.patches)
    if (p.x >= 0 && p.y >= 0 && p.x + p.width <= image.width && p.y + p.height <= image.height &&
        p.pixels.size() >= static_cast<size_t>(p.width) * p.height * image.channels)
      glTexSubImage2D(GL_TEXTURE_2D, 0, p.x, p.y, p.width, p.height, format, GL_UNSIGNED_BYTE,
                      p.pixels.data());
  std::vector<ui::ImagePatch>().swap(image.patches);  // = {} would keep the memory
  ++image.patches_taken;
  g.version = image.version;
  g.width = image.width;
  g.height = image.height;
  g.channels = image.channels;
  g.cleared = image.cleared;
}

void GlRenderer::Impl::FreeTarget(Target& t) {
  if (!t.fbo) return;
  glDeleteFramebuffers(1, &t.fbo);
  if (t.samples)
    glDeleteRenderbuffers(1, &t.color);
  else
    glDeleteTextures(1, &t.color);
  if (t.depth) glDeleteRenderbuffers(1, &t.depth);
  t = {};
}

void GlRenderer::Impl::EnsureTarget(Target& t, int w, int h, int samples, bool with_depth) {
  t.last_used = frame;
  if (t.fbo && t.width == w && t.height == h && t.samples == samples && t.with_depth == with_depth)
    return;
  FreeTarget(t);
  t.last_used = frame;
  t.width = w, t.height = h, t.samples = samples, t.with_depth = with_depth;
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
  if (with_depth) {
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    if (samples)
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
    else
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  }
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    log::Error("render: an offscreen target of " + std::to_string(w) + "x" + std::to_string(h) +
               " is incomplete; image effects will look wrong");
}

void GlRenderer::Impl::Fullscreen(const PostProgram& p, GLuint source) {
  gl.UseProgram(p.id);
  gl.BindTexture(0, source);
  glUniform1i(p.source, 0);
  gl.BindVertexArray(empty_vao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  CountDraw(1);
}

void GlRenderer::Impl::CopyToViewport(GLuint source) {
  gl.DepthTest(false);
  gl.Blend(false);
  gl.CullFace(false);
  gl.UseProgram(ui.id);
  const Mat4 identity(1.0f);  // the triangle is in clip space
  glUniformMatrix4fv(ui.transform, 1, GL_FALSE, glm::value_ptr(identity));
  glUniform1i(ui.texture, 0);
  glUniform1i(ui.mode, kUiOpaqueCopy);
  gl.BindTexture(0, source);
  gl.BindVertexArray(copy_vao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  CountDraw(1);
}

void GlRenderer::Impl::Evict() {
  // Meshes and textures whose assets are gone; UI images and targets unused for a few seconds.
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
  // Offscreen targets no view drew into for a few seconds: the reduced view's pair, for one,
  // once the automatic scale is back at the full size (6 MB at 1280x720).
  for (Target* t : {&targets[0], &targets[1], &half[0], &half[1], &msaa})
    if (frame - t->last_used > 300) FreeTarget(*t);
  // The frame's shadow map once nothing moved for as long, and both once nothing was
  // shadowed (the low quality, a scene without shadows).
  if (frame - frame_map_used > 300) {
    FreeShadowMap(shadow_tex, shadow_fbo);
    frame_map_filled = false;
  }
  if (frame - shadows_used > 300) {
    FreeShadowMap(kept_shadow_tex, kept_shadow_fbo);
    kept.valid = false;
  }
  for (auto it = images.begin(); it != images.end();) {
    if (frame - it->second.last_used > 300 && !it->second.gpu_only) {
      glDeleteTextures(1, &it->second.id);
      it = images.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine::render
