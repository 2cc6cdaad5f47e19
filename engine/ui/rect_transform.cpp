/*
 * Works out where a UI object is on screen at the moment of the call, by climbing to the root
 * canvas and applying each object's frame on the way back down. Nothing is cached, so a query sees
 * the current settings and costs one step per ancestor. Enabling, disabling, destroying or
 * reparenting bumps the structure version.
 */
#include "engine/ui/rect_transform.h"

#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"

namespace engine::ui {
namespace {

// The frame of `rt`'s object, computed from the topmost canvas above it; a chain with no
// canvas is laid out in a full-screen frame at scale 1.
NodeFrame FrameOf(const GameObject& object, const Screen& screen) {
  const Transform* parent = object.transform().parent();
  const RectTransform* rt = object.GetComponent<RectTransform>();
  bool canvas_root = false;
  if (const Canvas* c = object.GetComponent<Canvas>(); c && c->is_root()) canvas_root = true;
  // The climb ends here: a root canvas fills the screen whatever its own RectTransform says. A
  // canvas that is not a root is placed like any other object.
  if (canvas_root) {
    const Canvas* c = object.GetComponent<Canvas>();
    return CanvasFrame(*c, screen);
  }
  NodeFrame p = parent ? FrameOf(*parent->game_object(), screen)
                       : NodeFrame{{0, 0},
                                   {static_cast<float>(screen.width),
                                    static_cast<float>(screen.height)},
                                   {1, 1}};
  // An object without a RectTransform passes its parent's frame on, and its own local scale is
  // ignored.
  if (!rt) return p;
  const Vec3& s = object.transform().local_scale();
  return ChildFrame(p, *rt, {s.x, s.y});
}

}  // namespace

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
  t.Field("anchorMin", &RectTransform::anchor_min);
  t.Field("anchorMax", &RectTransform::anchor_max);
  t.Field("pivot", &RectTransform::pivot);
  t.Field("anchoredPosition", &RectTransform::anchored_position);
  t.Field("sizeDelta", &RectTransform::size_delta);
  t.Property("screenRect", &RectTransform::screen_rect);
}

Vec4 RectTransform::screen_rect() const {
  const Screen& screen = engine().screen();
  return ToScreenRect(FrameOf(*game_object(), screen), static_cast<float>(screen.height));
}

bool RectTransform::Contains(Vec2 p) const {
  Vec4 r = screen_rect();
  // The right and bottom edges are excluded, so of two boxes meeting at x 100 only the right one
  // contains that column.
  return p.x >= r.x && p.x < r.x + r.z && p.y >= r.y && p.y < r.y + r.w;
}

void RectTransform::Stretch() {
  anchor_min = {0, 0};
  anchor_max = {1, 1};
  pivot = {0.5f, 0.5f};
  anchored_position = {0, 0};
  size_delta = {0, 0};
}

void RectTransform::SetParent(RectTransform* parent) {
  transform()->SetParent(parent ? parent->transform() : nullptr, false);
  BumpStructureVersion(engine());
}

void RectTransform::OnEnable() { BumpStructureVersion(engine()); }
void RectTransform::OnDisable() { BumpStructureVersion(engine()); }
void RectTransform::OnDestroy() { BumpStructureVersion(engine()); }

}  // namespace engine::ui
