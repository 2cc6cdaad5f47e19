// GlState (internal to engine/render): the GL state the passes set - program, vertex array,
// textures of units 0 and 1, framebuffer, the depth, blend, cull and scissor switches, the
// depth mask and the blend mode - remembered so that a value already set is not sent again,
// and every change that is sent counted for the frame statistics. Code that changes one of
// these behind its back (uploads, target set-up) calls Forget so the next set goes through.
// Main thread only, with the context current.
#pragma once

#include <epoxy/gl.h>

namespace engine::render {

enum class BlendMode { kAlpha, kAdditive };

class GlState {
 public:
  // Every change sent from now on adds one to *counter (may be null).
  void set_counter(int* counter) { counter_ = counter; }
  // Drops what is remembered: the next set of each value is sent.
  void Forget() {
    int* counter = counter_;
    *this = GlState();
    counter_ = counter;
  }
  void ForgetTextures() { texture_[0] = texture_[1] = kUnknown, unit_ = kUnknown; }
  void ForgetVertexArray() { vao_ = kUnknown; }
  void ForgetFramebuffer() { fbo_ = kUnknown; }

  // Counts a change made without this class (a buffer range bound for a draw).
  void CountChange() { Count(); }

  void UseProgram(GLuint p) {
    if (Changed(program_, p)) glUseProgram(p);
  }
  void BindVertexArray(GLuint v) {
    if (Changed(vao_, v)) glBindVertexArray(v);
  }
  // Makes unit 0 or 1 the active one. Texture uploads bind on the active unit: with unit 0
  // active, an upload of the texture about to be bound there leaves the state as expected.
  void ActiveUnit(int unit) {
    if (unit_ == static_cast<GLuint>(unit)) return;
    unit_ = static_cast<GLuint>(unit);
    glActiveTexture(GL_TEXTURE0 + unit);
  }
  // Binds a 2D texture to unit 0 or 1.
  void BindTexture(int unit, GLuint t) {
    if (texture_[unit] == t) return;
    ActiveUnit(unit);
    texture_[unit] = t;
    Count();
    glBindTexture(GL_TEXTURE_2D, t);
  }
  // Binds `fbo` for drawing and reading.
  void BindFramebuffer(GLuint fbo) {
    if (Changed(fbo_, fbo)) glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  }
  void DepthTest(bool on) { Switch(GL_DEPTH_TEST, depth_test_, on); }
  void Blend(bool on) { Switch(GL_BLEND, blend_, on); }
  void CullFace(bool on) { Switch(GL_CULL_FACE, cull_, on); }
  void Scissor(bool on) { Switch(GL_SCISSOR_TEST, scissor_, on); }
  void DepthMask(bool on) {
    if (Changed(depth_mask_, on ? 1u : 0u)) glDepthMask(on ? GL_TRUE : GL_FALSE);
  }
  void BlendFunc(BlendMode mode) {
    if (!Changed(blend_mode_, static_cast<GLuint>(mode))) return;
    if (mode == BlendMode::kAdditive)
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }

 private:
  static constexpr GLuint kUnknown = ~0u;

  void Count() {
    if (counter_) ++*counter_;
  }
  bool Changed(GLuint& held, GLuint value) {
    if (held == value) return false;
    held = value;
    Count();
    return true;
  }
  void Switch(GLenum cap, GLuint& held, bool on) {
    if (!Changed(held, on ? 1u : 0u)) return;
    if (on)
      glEnable(cap);
    else
      glDisable(cap);
  }

  int* counter_ = nullptr;
  GLuint program_ = kUnknown, vao_ = kUnknown, fbo_ = kUnknown, unit_ = kUnknown;
  GLuint texture_[2] = {kUnknown, kUnknown};
  GLuint depth_test_ = kUnknown, blend_ = kUnknown, cull_ = kUnknown, scissor_ = kUnknown;
  GLuint depth_mask_ = kUnknown, blend_mode_ = kUnknown;
};

}  // namespace engine::render
