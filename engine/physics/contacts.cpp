// Contact and trigger reports: gathered from Bullet's manifolds after the step, ordered by
// collider ids, then delivered to components.
#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/world_impl.h"

namespace engine::physics {
namespace {

// Points at most this far apart count as touching (Bullet keeps points a little beyond).
constexpr float kTouchDistance = 0.01f;

// Calls `fn(component)` for every enabled component of the collider's object and, when the
// collider belongs to a body on another object, of that object too. Indexes rather than
// iterates, because a hook may add components.
template <class Fn>
void ForEachReceiver(Collider* c, Fn&& fn) {
  GameObject* objs[2] = {c->game_object(), nullptr};
  if (Rigidbody* rb = c->attached_rigidbody())
    if (rb->game_object() != objs[0]) objs[1] = rb->game_object();
  for (GameObject* o : objs) {
    if (!o) continue;
    for (size_t i = 0; i < o->components().size(); ++i) {
      Component* comp = o->components()[i].get();
      if (comp->is_active_and_enabled()) fn(comp);
    }
  }
}

Vec3 VelocityAt(Collider* c, const Vec3& p) {
  Rigidbody* rb = c->attached_rigidbody();
  return rb ? rb->GetPointVelocity(p) : Vec3(0);
}

Collision MakeCollision(Collider* self, Collider* other, std::span<const ContactPoint> pts,
                        const Vec3& impulse) {
  Collision col;
  col.collider = other;
  col.rigidbody = other->attached_rigidbody();
  col.game_object = other->game_object();
  col.transform = other->transform();
  col.this_collider = self;
  col.contacts = pts;
  col.impulse = impulse;
  if (!pts.empty())
    col.relative_velocity = VelocityAt(other, pts[0].point) - VelocityAt(self, pts[0].point);
  return col;
}

}  // namespace

void WorldImpl::DeliverContacts() {
  entries.clear();
  triggers.clear();
  int n = dispatcher.getNumManifolds();
  int order = 0;
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    auto* t0 = static_cast<const ObjectTag*>(o0->getUserPointer());
    auto* t1 = static_cast<const ObjectTag*>(o1->getUserPointer());
    if (!t0 || !t1) continue;
    bool trigger = t0->trigger || t1->trigger;
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      if (p.getDistance() > kTouchDistance) continue;
      Collider* a = ColliderOf(o0, p.m_index0);
      Collider* b = ColliderOf(o1, p.m_index1);
      if (!a || !b || a == b) continue;
      bool flipped = b->id() < a->id();
      if (flipped) std::swap(a, b);
      if (trigger) {
        if (t0->body || t1->body) triggers.push_back({a, b});
        break;  // one point is enough to know they overlap
      }
      entries.push_back({a, b, &p, flipped, order++});
    }
  }

  // Solid contacts, pair by pair.
  std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
    if (x.a->id() != y.a->id()) return x.a->id() < y.a->id();
    if (x.b->id() != y.b->id()) return x.b->id() < y.b->id();
    return x.order < y.order;
  });
  points_a.clear();
  points_b.clear();
  for (const Entry& e : entries) {
    // Bullet's normal on B points towards A; positions are on each object's surface.
    const btManifoldPoint& p = *e.p;
    Vec3 n_b = FromBt(p.m_normalWorldOnB);  // towards object 0
    Vec3 on0 = FromBt(p.getPositionWorldOnA()), on1 = FromBt(p.getPositionWorldOnB());
    // a is object 0 unless flipped.
    Vec3 towards_a = e.flipped ? -n_b : n_b;
    Vec3 on_a = e.flipped ? on1 : on0, on_b = e.flipped ? on0 : on1;
    points_a.push_back({on_b, towards_a, p.getDistance(), e.a, e.b});
    points_b.push_back({on_a, -towards_a, p.getDistance(), e.b, e.a});
  }
  // Gather every pair first: a hook may remove colliders, which frees Bullet's manifolds.
  pairs.clear();
  for (size_t i = 0; i < entries.size();) {
    size_t j = i;
    Vec3 imp(0);
    while (j < entries.size() && entries[j].a == entries[i].a && entries[j].b == entries[i].b) {
      imp += points_a[j].normal * entries[j].p->getAppliedImpulse();
      ++j;
    }
    pairs.push_back({entries[i].a, entries[i].b, i, j, imp});
    i = j;
  }
  entries.clear();
  for (const PairInfo& pr : pairs) {
    if (!pr.a->record_ || !pr.b->record_) continue;  // removed by an earlier hook
    std::span<const ContactPoint> pa(points_a.data() + pr.begin, pr.end - pr.begin);
    std::span<const ContactPoint> pb(points_b.data() + pr.begin, pr.end - pr.begin);
    Collision ca = MakeCollision(pr.a, pr.b, pa, pr.impulse);
    Collision cb = MakeCollision(pr.b, pr.a, pb, -pr.impulse);
    ForEachReceiver(pr.a, [&](Component* c) { c->OnCollisionStay(ca); });
    ForEachReceiver(pr.b, [&](Component* c) { c->OnCollisionStay(cb); });
  }

  // Triggers: enter / stay / exit against the previous step's set.
  auto less = [](const TriggerPair& x, const TriggerPair& y) {
    return x.a->id() != y.a->id() ? x.a->id() < y.a->id() : x.b->id() < y.b->id();
  };
  std::sort(triggers.begin(), triggers.end(), less);
  triggers.erase(std::unique(triggers.begin(), triggers.end()), triggers.end());
  auto call = [](Collider* self, Collider* other, int kind) {
    ForEachReceiver(self, [&](Component* c) {
      auto* h = dynamic_cast<TriggerHandler*>(c);
      if (!h) return;
      if (kind == 0) h->OnTriggerEnter(*other);
      if (kind <= 1) h->OnTriggerStay(*other);
      if (kind == 2) h->OnTriggerExit(*other);
    });
  };
  // Hooks may disable colliders, which edits the live lists: work on scratch copies.
  std::vector<TriggerPair>& now = triggers_now;
  std::vector<TriggerPair>& before = triggers_before;
  now.assign(triggers.begin(), triggers.end());
  before.assign(prev_triggers.begin(), prev_triggers.end());
  prev_triggers.assign(triggers.begin(), triggers.end());
  for (const TriggerPair& p : before)
    if (!std::binary_search(now.begin(), now.end(), p, less)) call(p.a, p.b, 2), call(p.b, p.a, 2);
  for (const TriggerPair& p : now) {
    int kind = std::binary_search(before.begin(), before.end(), p, less) ? 1 : 0;
    if (!p.a->record_ || !p.b->record_) continue;
    call(p.a, p.b, kind);
    call(p.b, p.a, kind);
  }
}

}  // namespace engine::physics
