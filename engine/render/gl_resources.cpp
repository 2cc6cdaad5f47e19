// GlRenderer's GPU resources: meshes, textures and UI images uploaded when their version
// changes and freed once their asset is gone (or, for UI images, unused for a while), and the
// offscreen targets of the image effects.
#include "engine/render/gl_renderer_impl.h"

#include <glm/glm.hpp>

#include "engine/core/log.h"

namespace engine::render {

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
  gl.UseProgram(p.id);
  gl.BindTexture(0, source);
  glUniform1i(p.source, 0);
  gl.BindVertexArray(empty_vao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  CountDraw(1);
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

}  // namespace engine::render
