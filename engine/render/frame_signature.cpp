/*
 * Folds the state that decides a picture into one running hash: screen size, meshes, cameras,
 * lights, settings, then moving effects and the overlay. Objects go in by address and shared
 * assets also by version, so swapping an asset and editing it in place both show. Inactive
 * components are skipped, so changing them does not alter the result. Apart from a per-engine
 * animation counter, nothing is kept between calls.
 */
#include "engine/render/frame_signature.h"

#include <cstring>

#include "engine/core/transform.h"
#include "engine/render/components.h"
#include "engine/render/effects.h"

namespace engine::render {
namespace {

// FNV-1a over bytes, 64 bits.
class Hasher {
 public:
  // Each byte depends on the hash so far, so the order of calls matters, as does the order in
  // which components are listed.
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) h_ = (h_ ^ p[i]) * 0x100000001b3ull;
  }
  // Hashes the raw bytes of the value: a pointer counts as its address, not what it points to.
  // Types with padding do not belong here, since stray bytes could make equal values differ.
  template <class T>
  void Add(const T& v) {
    Bytes(&v, sizeof(T));
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 0xcbf29ce484222325ull;
};

template <class T>
bool Shown(const T* c) {
  return c->is_active_and_enabled();
}

// Bumped for every signature taken while something animates, so each one differs.
struct AnimationCounter {
  uint64_t count = 0;
};

}  // namespace

uint64_t FrameSignature(Engine& engine, int width, int height,
                        const std::vector<const ui::DrawList*>& overlay) {
  Hasher h;
  h.Add(width);
  h.Add(height);
  for (const MeshRenderer* r : MeshRenderer::All(engine)) {
    if (!Shown(r) || !r->mesh) continue;
    h.Add(r);
    h.Add(r->mesh.get());
    h.Add(r->mesh->version);
    // A null pointer is hashed too, so gaining or losing the LOD mesh changes the signature.
    h.Add(r->lod_mesh.get());
    if (r->lod_mesh) h.Add(r->lod_mesh->version);
    h.Add(r->lod_distance);
    h.Add(r->transform()->local_to_world());
    h.Add(r->game_object()->layer());
    h.Add(r->color);
    h.Add(r->texture.get());
    if (r->texture) h.Add(r->texture->version);
    h.Add(r->texture_scale);
    h.Add(r->texture_offset);
    const bool flags[4] = {r->vertex_colors, r->cast_shadows, r->receive_shadows, r->unlit};
    h.Add(flags);
  }
  for (const Camera* c : Camera::All(engine)) {
    if (!Shown(c)) continue;
    h.Add(c);
    h.Add(c->transform()->local_to_world());
    const float p[6] = {c->field_of_view, c->orthographic_size,         c->near_clip, c->far_clip,
                        c->depth,         c->orthographic ? 1.0f : 0.0f};
    h.Add(p);
    h.Add(c->clear_flags);
    h.Add(c->background);
    h.Add(c->viewport);
    h.Add(c->culling_mask);
    GameObject* o = c->game_object();
    if (auto* b = o->GetComponent<BlurEffect>(); b && b->enabled()) {
      h.Add(b->radius);
      h.Add(b->passes);
    } else {
      // A marker takes the place of the missing fields, so switching the effect off is noticed. A
      // disabled effect hashes the same as an absent one, and each effect has its own marker.
      h.Add(-1);
    }
    if (auto* m = o->GetComponent<MotionBlurEffect>(); m && m->enabled()) {
      h.Add(m->preview_scale);
      h.Add(m->strength);
      h.Add(m->samples);
    } else {
      h.Add(-2);
    }
    if (auto* a = o->GetComponent<Antialiasing>(); a && a->enabled()) {
      h.Add(a->mode);
      h.Add(a->msaa_samples);
    } else {
      h.Add(-3);
    }
  }
  for (const Light* l : Light::All(engine)) {
    if (!Shown(l)) continue;
    h.Add(l);
    h.Add(l->transform()->rotation());
    h.Add(l->color);
    h.Add(l->intensity);
    h.Add(l->ambient);
    h.Add(l->shadows);
    h.Add(l->shadow_strength);
    h.Add(l->shadow_distance);
  }
  for (const RenderSettings* s : RenderSettings::All(engine)) {
    if (!Shown(s)) continue;
    h.Add(s);
    h.Add(s->fog);
    const Color colours[4] = {s->fog_color, s->sky_top, s->sky_horizon, s->sky_bottom};
    h.Add(colours);
    h.Add(s->fog_start);
    h.Add(s->fog_end);
  }
  // Moving effects: any live particle or fading trail point means a new picture.
  uint64_t& animation = engine.Own<AnimationCounter>().count;
  // The counter outlives the call, so its value never repeats from one frame to the next. When the
  // last particle dies nothing is added any more, which changes the signature once again and lets
  // the emptied picture be drawn.
  for (const ParticleSystem* p : ParticleSystem::All(engine))
    if (Shown(p) && p->particle_count() > 0) h.Add(++animation);
  // A single point has no second one to form a strip with, so it does not force a new frame.
  for (const TrailRenderer* t : TrailRenderer::All(engine))
    if (Shown(t) && t->point_count() > 1) h.Add(++animation);
  for (const ui::DrawList* l : overlay) {
    if (!l) continue;
    h.Add(l);
    // The contents are hashed, not just the address, so a list refilled in place with the same
    // data keeps its signature and one with new data does not.
    if (!l->vertices.empty())
      h.Bytes(l->vertices.data(), l->vertices.size() * sizeof(ui::UiVertex));
    if (!l->indices.empty()) h.Bytes(l->indices.data(), l->indices.size() * sizeof(uint32_t));
    for (const ui::DrawCommand& c : l->commands) {
      h.Add(c.texture);
      if (c.texture) {
        // Texture contents are covered by the version alone; the pixels are not read.
        h.Add(c.texture->version);
        h.Add(c.texture->width);
        h.Add(c.texture->height);
      }
      h.Add(c.first_index);
      h.Add(c.index_count);
      h.Add(c.clip);
    }
  }
  return h.value();
}

}  // namespace engine::render
