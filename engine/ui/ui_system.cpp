/*
 * Lays out the canvases, batches them into draw lists and routes pointer and navigation input to
 * widgets. Each canvas's tree is kept as a flat list in draw order, parents first: layout and
 * batching walk it forwards, and hit tests walk it backwards to meet the topmost graphic first.
 * Update does layout and then batching, while InjectPointer, Navigate and Submit lay out again
 * before they act, so that input meets current rectangles. Hover, press and selection refer to
 * objects, and ValidateStates drops those that have left the lists.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/atlas.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_state.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {
namespace {

// The right and bottom edges are excluded, so of two rectangles that touch at x = 10, a point at
// exactly 10 belongs to the right one alone.
bool Inside(const Vec4& r, Vec2 p) {
  return p.x >= r.x && p.x < r.x + r.z && p.y >= r.y && p.y < r.y + r.w;
}

Vec2 Centre(const Vec4& r) { return {r.x + r.z * 0.5f, r.y + r.w * 0.5f}; }

// Builds the flattened list below `t` in draw order (parents before children).
void Flatten(CanvasState& s, const Transform& t, int parent) {
  for (Transform* child : t.children()) {
    GameObject* o = child->game_object();
    // Skipping a child here leaves out its whole subtree, and so does a missing RectTransform
    // below.
    if (!o->active_in_hierarchy() || o->destroy_queued()) continue;
    RectTransform* rt = o->GetComponent<RectTransform>();
    if (!rt) continue;
    CanvasNode n;
    n.object = o;
    n.rect = rt;
    n.parent = parent;
    n.parent_transform = &t;
    n.child_count = child->child_count();
    // An object's handlers form one unbroken slice of s.handlers, because they are all pushed
    // before the recursion adds those of its children.
    n.first_handler = static_cast<uint32_t>(s.handlers.size());
    // The first enabled Graphic, Selectable and CanvasGroup on the object win, while every enabled
    // handler is kept. A Selectable is a PointerHandler too, so it lands in both places.
    for (const auto& c : o->components()) {
      Component* comp = c.get();
      if (!n.graphic)
        if (auto* g = dynamic_cast<Graphic*>(comp); g && g->enabled()) n.graphic = g;
      if (!n.selectable)
        if (auto* sel = dynamic_cast<Selectable*>(comp); sel && sel->enabled()) n.selectable = sel;
      if (!n.group)
        if (auto* g = dynamic_cast<CanvasGroup*>(comp); g && g->enabled()) n.group = g;
      if (auto* h = dynamic_cast<PointerHandler*>(comp); h && comp->enabled())
        s.handlers.push_back(h);
    }
    n.handler_count = static_cast<uint32_t>(s.handlers.size()) - n.first_handler;
    s.nodes.push_back(n);
    // The parent is passed on as an index because s.nodes may reallocate while the children are
    // added, which would break a pointer into it.
    Flatten(s, *child, static_cast<int>(s.nodes.size()) - 1);
  }
}

bool Related(const GameObject* a, const GameObject* b) {
  return a == b || a->transform().IsChildOf(&b->transform()) ||
         b->transform().IsChildOf(&a->transform());
}

}  // namespace

UiSystem::UiSystem(Engine& engine) : engine_(engine) {}
UiSystem::~UiSystem() = default;

void UiSystem::OnSceneSwitch(Engine&) {
  pointers_.clear();
  selected_ = nullptr;
  last_click_ = {};
}

// ---- Layout ------------------------------------------------------------------------------

void UiSystem::CollectCanvases() {
  canvases_.clear();
  for (Canvas* c : Canvas::Enabled(engine_))
    if (c->is_active_and_enabled() && c->is_root())
      canvases_.push_back(c);
  // Stable by sort order, in place: std::stable_sort would take a buffer from the heap every
  // frame for a handful of canvases.
  for (size_t i = 1; i < canvases_.size(); ++i) {
    Canvas* c = canvases_[i];
    size_t j = i;
    // The strict comparison stops at an equal canvas, so ties keep the order they were collected
    // in: sort orders 0, 5, 0 become 0, 0, 5 with the two zeros unswapped.
    for (; j > 0 && c->sort_order < canvases_[j - 1]->sort_order; --j)
      canvases_[j] = canvases_[j - 1];
    canvases_[j] = c;
  }
}

void UiSystem::RebuildIfStale(Canvas& canvas) {
  CanvasState& s = canvas.state();
  // The version covers changes announced through BumpStructureVersion. Child counts and parent
  // pointers catch objects added, removed or moved without it. The loop runs only while the
  // cheaper tests pass, so the old nodes' objects are not read once the version has moved on.
  bool stale = s.structure_version != StructureVersion(engine_) ||
               s.root_child_count != canvas.transform()->child_count();
  for (size_t i = 0; !stale && i < s.nodes.size(); ++i) {
    const CanvasNode& n = s.nodes[i];
    const Transform& t = n.object->transform();
    stale = t.parent() != n.parent_transform || t.child_count() != n.child_count;
  }
  if (!stale) return;
  s.nodes.clear();
  s.handlers.clear();
  Flatten(s, *canvas.transform(), -1);
  s.root_child_count = canvas.transform()->child_count();
  s.structure_version = StructureVersion(engine_);
  // Makes Update assemble the draw list again even if no graphic reports a change, since the nodes
  // or their order may differ.
  s.order_changed = true;
  ++canvases_rebuilt_;
}

void UiSystem::LayoutCanvas(Canvas& canvas) {
  CanvasState& s = canvas.state();
  const Screen& screen = engine_.screen();
  const float h = static_cast<float>(screen.height);
  const NodeFrame root = CanvasFrame(canvas, screen);
  // One forward pass is enough: a parent's index is lower than its children's, so its frame and
  // group values are ready when they are read.
  for (CanvasNode& n : s.nodes) {
    const CanvasNode* p = n.parent >= 0 ? &s.nodes[n.parent] : nullptr;
    float alpha = p ? p->alpha : 1.0f;
    bool interactable = p ? p->interactable : true;
    bool blocks = p ? p->blocks : true;
    if (n.group) {
      // Dropping the inherited values first leaves the group's own ones still to apply. Without
      // the flag alphas multiply, so 0.5 inside 0.5 gives 0.25, and one false flag above is enough
      // to switch off everything below.
      if (n.group->ignore_parent_groups) alpha = 1, interactable = true, blocks = true;
      alpha *= math::Clamp01(n.group->alpha);
      interactable = interactable && n.group->interactable;
      blocks = blocks && n.group->blocks_raycasts;
    }
    n.alpha = alpha;
    n.interactable = interactable;
    n.blocks = blocks;
    // Before this node's rectangle: a slider moves its fill and handle anchors here.
    if (n.selectable) n.selectable->UpdateVisuals(interactable);
    const Vec3& ls = n.object->transform().local_scale();
    n.frame = ChildFrame(p ? p->frame : root, *n.rect, {ls.x, ls.y});
    n.screen = ToScreenRect(n.frame, h);
  }
}

void UiSystem::Layout() {
  CollectCanvases();
  for (Canvas* c : canvases_) {
    RebuildIfStale(*c);
    LayoutCanvas(*c);
  }
}

// ---- Batching ----------------------------------------------------------------------------

bool UiSystem::RefreshCanvas(CanvasState& s) {
  bool changed = false;
  for (const CanvasNode& n : s.nodes) {
    if (!n.graphic) continue;
    if (n.graphic->Refresh(n.screen, n.frame.scale, n.alpha, n.frame.canvas_scale)) {
      changed = true;
      ++graphics_refreshed_;
    }
  }
  return changed;
}

void UiSystem::Assemble(CanvasState& s) {
  DrawList& list = *s.list;
  list.Clear();
  for (const CanvasNode& n : s.nodes) {
    if (!n.graphic || n.alpha <= 0 || n.graphic->visibility() <= 0) continue;
    const std::vector<UiVertex>& mesh = n.graphic->mesh();
    if (mesh.empty()) continue;
    const Image* tex = n.graphic->texture();
    // Only neighbours in draw order share a command, as merging across another texture would
    // change what covers what. Textures A, A, B, A give three commands.
    if (list.commands.empty() || list.commands.back().texture != tex)
      list.commands.push_back({tex, static_cast<uint32_t>(list.indices.size()), 0, {0, 0, 0, 0}});
    const uint32_t base = static_cast<uint32_t>(list.vertices.size());
    list.vertices.insert(list.vertices.end(), mesh.begin(), mesh.end());
    const uint32_t quads = static_cast<uint32_t>(mesh.size() / 4);
    for (uint32_t q = 0; q < quads; ++q) {
      const uint32_t v = base + q * 4;
      // Two triangles per quad, so a mesh's vertex count must be a multiple of 4. With base 4, the
      // second quad starts at vertex 8 and adds 8, 9, 10, 8, 10, 11.
      list.indices.insert(list.indices.end(), {v, v + 1, v + 2, v, v + 2, v + 3});
    }
    list.commands.back().index_count += quads * 6;
  }
}

void UiSystem::Update() {
  graphics_refreshed_ = 0;
  canvases_rebuilt_ = 0;
  Layout();
  // Without batching the rectangles are still brought up to date, but the draw lists stay as they
  // were.
  if (!batching_) return;
  // Gathered over all passes: a canvas that changed in the first pass may report nothing in the
  // second, yet its list must still be assembled.
  std::vector<bool> changed(canvases_.size(), false);
  // Baking glyphs can grow or clear the atlas mid-pass; graphics built before that hold
  // stale uvs, so pass again until the atlas holds still.
  for (int pass = 0; pass < 3; ++pass) {
    const uint64_t generation = UiAtlas::Of(engine_).generation();
    for (size_t i = 0; i < canvases_.size(); ++i)
      if (RefreshCanvas(canvases_[i]->state())) changed[i] = true;
    if (UiAtlas::Of(engine_).generation() == generation) break;
  }
  frame_lists_.clear();
  draw_lists_.clear();
  for (size_t i = 0; i < canvases_.size(); ++i) {
    CanvasState& s = canvases_[i]->state();
    if (changed[i] || s.order_changed) Assemble(s);
    s.order_changed = false;
    // frame_lists_ keeps a copy of each list's owning pointer beside the raw one handed out
    // through draw_lists_, so a list outlives its canvas until the next batched Update.
    frame_lists_.push_back(s.list);
    draw_lists_.push_back(s.list.get());
  }
}

// ---- Events ------------------------------------------------------------------------------

UiSystem::NodeRef UiSystem::FindNode(const GameObject* object) const {
  // Searches the lists of the last layout, so an object created since then is not found. Callers
  // test for a negative index, which means there is no such node.
  if (!object) return {};
  for (Canvas* c : canvases_) {
    CanvasState& s = c->state();
    for (size_t i = 0; i < s.nodes.size(); ++i)
      if (s.nodes[i].object == object) return {&s, static_cast<int>(i)};
  }
  return {};
}

// Goes from the last drawn node back to the first, and the first raycast target containing the
// point ends the search. The handler is the nearest object at or above that node which has one. It
// stays null when there is none, so a plain panel still shields the widgets behind it.
UiSystem::Hit UiSystem::Raycast(Vec2 p) const {
  for (auto it = canvases_.rbegin(); it != canvases_.rend(); ++it) {
    const CanvasState& s = (*it)->state();
    for (int i = static_cast<int>(s.nodes.size()) - 1; i >= 0; --i) {
      const CanvasNode& n = s.nodes[i];
      if (!n.graphic || !n.graphic->raycast_target || !n.blocks || n.alpha <= 0) continue;
      if (!Inside(n.screen, p)) continue;
      Hit hit{n.object, nullptr};
      for (int k = i; k >= 0; k = s.nodes[k].parent)
        if (s.nodes[k].handler_count > 0) {
          hit.handler = s.nodes[k].object;
          break;
        }
      return hit;
    }
  }
  return {};
}

// The reference points into pointers_, so adding another pointer or switching scenes makes it
// invalid.
UiSystem::PointerState& UiSystem::Pointer(int id) {
  for (PointerState& p : pointers_)
    if (p.id == id) return p;
  pointers_.push_back({});
  pointers_.back().id = id;
  return pointers_.back();
}

// Forgets objects that no longer have a node, without sending them exit or up events. It judges by
// the lists of the last layout, which is why the input methods call Layout first.
void UiSystem::ValidateStates() {
  for (PointerState& p : pointers_) {
    if (p.hover && FindNode(p.hover.get()).index < 0) p.hover = nullptr;
    if (p.press && FindNode(p.press.get()).index < 0) p.press = nullptr;
  }
  if (selected_ && FindNode(selected_.get()).index < 0) selected_ = nullptr;
}

template <class Fn>
void UiSystem::Dispatch(GameObject* object, Fn&& fn) {
  NodeRef ref = FindNode(object);
  if (ref.index < 0) return;
  const CanvasNode& n = ref.state->nodes[ref.index];
  // Copied: a hook may change the widget tree.
  PointerHandler* local[8];
  std::vector<PointerHandler*> many;
  PointerHandler** hs = local;
  // Up to 8 handlers fit in the local array, which spares the heap for ordinary widgets. The copy
  // matters because a hook that leads to a new layout can clear and refill s.handlers during the
  // loop.
  if (n.handler_count > 8) {
    many.assign(ref.state->handlers.begin() + n.first_handler,
                ref.state->handlers.begin() + n.first_handler + n.handler_count);
    hs = many.data();
  } else {
    std::copy_n(ref.state->handlers.begin() + n.first_handler, n.handler_count, local);
  }
  const uint32_t count = n.handler_count;
  for (uint32_t i = 0; i < count; ++i) fn(*hs[i]);
}

void UiSystem::SetHover(PointerState& p, GameObject* object, const PointerEvent& e) {
  if (p.hover == object) return;
  GameObject* old = p.hover.get();
  // Updated before the hooks run, so the state already names the new object when the old one gets
  // its exit, followed by the enter.
  p.hover = object;
  if (old) Dispatch(old, [&](PointerHandler& h) { h.OnPointerExit(e); });
  if (object) Dispatch(object, [&](PointerHandler& h) { h.OnPointerEnter(e); });
}

void UiSystem::InjectPointer(int id, PointerPhase phase, Vec2 pixels) {
  Layout();
  ValidateStates();
  PointerState& p = Pointer(id);
  GameObject* target = Raycast(pixels).handler;
  PointerEvent e{id, pixels, p.press_position};
  switch (phase) {
    case PointerPhase::kDown: {
      // Each new press forgets the previous click, so last_click_ is filled again only if this
      // press ends as a click.
      last_click_ = {};
      p.press_position = e.press_position = pixels;
      SetHover(p, target, e);
      p.down = true;
      p.press = target;
      // A press that reaches no handler leaves the selection as it was, and so does one on a
      // widget that is not interactable.
      if (!target) break;
      Dispatch(target, [&](PointerHandler& h) { h.OnPointerDown(e); });
      if (auto* sel = target->GetComponent<Selectable>(); sel && sel->IsInteractable())
        SetSelected(target);
      break;
    }
    case PointerPhase::kMove:
      SetHover(p, target, e);
      // Drags go to the object that was pressed and not to the one under the pointer, so a slider
      // keeps following after the pointer has left it.
      if (p.down && p.press)
        Dispatch(p.press.get(), [&](PointerHandler& h) { h.OnPointerDrag(e); });
      break;
    case PointerPhase::kUp: {
      GameObject* pressed = p.press.get();
      // The press is over before any hook runs, and p is not used after that.
      p.down = false;
      p.press = nullptr;
      if (pressed) {
        Dispatch(pressed, [&](PointerHandler& h) { h.OnPointerUp(e); });
        // A click needs the release to land on the same object as the press; sliding off first
        // gives only the up event.
        if (pressed == target) {
          // Worked out before the click hooks, since a click may itself disable the widget. One
          // handler that is not a Selectable, or is an interactable one, is enough to count as
          // accepted.
          bool accepted = false;
          Dispatch(pressed, [&](PointerHandler& h) {
            auto* sel = dynamic_cast<Selectable*>(&h);
            if (!sel || sel->IsInteractable()) accepted = true;
          });
          last_click_ = {pressed, accepted};
          Dispatch(pressed, [&](PointerHandler& h) { h.OnPointerClick(e); });
        }
      }
      // A finger that lifts stops hovering; the mouse (pointer 0) stays where it is.
      SetHover(Pointer(id), id == 0 ? Raycast(pixels).handler : nullptr, e);
      break;
    }
  }
}

GameObject* UiSystem::selected() {
  ValidateStates();
  return selected_.get();
}

// Moves the selected_ flag from the old widget to the new one, keeping at most one selection here.
// Passing null, or an object without a Selectable, just clears it. Interactability is left for
// callers to check.
void UiSystem::SetSelected(GameObject* object) {
  if (selected_ == object) return;
  if (selected_ && FindNode(selected_.get()).index >= 0)
    if (auto* s = selected_->GetComponent<Selectable>()) s->selected_ = false;
  selected_ = nullptr;
  if (!object) return;
  if (auto* s = object->GetComponent<Selectable>()) {
    s->selected_ = true;
    selected_ = object;
  }
}

bool UiSystem::Navigable(const NodeRef& ref) const {
  const CanvasNode& n = ref.state->nodes[ref.index];
  // The cheap tests on the laid-out node come first. IsInteractable is still needed because
  // n.interactable covers only the groups, not the widget's own flag.
  if (!n.selectable || !n.interactable || n.alpha <= 0 || !n.selectable->IsInteractable())
    return false;
  // Reachable: a pointer at its centre would reach it (not covered by another panel).
  Hit hit = Raycast(Centre(n.screen));
  // A label or other child graphic in front does not count as cover, because its hit bubbles up to
  // this object unless it has a handler of its own.
  return hit.handler == n.object;
}

bool UiSystem::Navigate(NavDirection dir) {
  Layout();
  ValidateStates();
  NodeRef current = FindNode(selected_.get());
  // The selected widget gets the move first, so a slider can use left and right to change its
  // value.
  if (current.index >= 0 && current.state->nodes[current.index].selectable->OnNavigate(dir))
    return true;
  // Indexed by NavDirection, so both must keep the order up, down, left, right. Up is negative
  // because screen y grows downwards.
  const Vec2 dirs[] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  const Vec2 d = dirs[static_cast<int>(dir)];
  const bool have = current.index >= 0;
  const Vec2 from = have ? Centre(current.state->nodes[current.index].screen) : Vec2(0, 0);
  GameObject* best = nullptr;
  float best_score = 0;
  // Topmost canvas first, so with nothing selected the first widget of the top canvas wins.
  for (auto it = canvases_.rbegin(); it != canvases_.rend(); ++it) {
    CanvasState& s = (*it)->state();
    for (size_t i = 0; i < s.nodes.size(); ++i) {
      if (!s.nodes[i].selectable || s.nodes[i].object == selected_) continue;
      NodeRef ref{&s, static_cast<int>(i)};
      if (!Navigable(ref)) continue;
      if (!have) {
        SetSelected(s.nodes[i].object);
        return true;
      }
      Vec2 delta = Centre(s.nodes[i].screen) - from;
      float along = delta.x * d.x + delta.y * d.y;
      // Leaves out widgets that lie behind the current one or level with it in this direction.
      if (along <= 0.5f) continue;
      float across = std::fabs(delta.x * d.y - delta.y * d.x);
      // Sideways distance counts double, favouring widgets straight ahead. Moving right, an offset
      // of (100, 0) scores 100 and beats a nearer (60, 30), which scores 60 + 60 = 120.
      float score = along + 2.0f * across;
      if (!best || score < best_score) best = s.nodes[i].object, best_score = score;
    }
  }
  if (best) SetSelected(best);
  // With a widget selected the move counts as used even if nothing lies that way. False means that
  // nothing was selected and nothing could be.
  return best != nullptr || have;
}

bool UiSystem::Submit() {
  Layout();
  ValidateStates();
  NodeRef ref = FindNode(selected_.get());
  if (ref.index < 0) return false;
  // The widget decides whether to act: Button and Toggle check IsInteractable themselves, so the
  // true below only says that a widget was selected.
  ref.state->nodes[ref.index].selectable->OnSubmit();
  return true;
}

bool UiSystem::Cancel() {
  // Does not lay out first, so the selection is checked against the lists of the last layout.
  ValidateStates();
  return selected_ && engine_.SendMessage(selected_.get(), "OnCancel") > 0;
}

// Returns the first reason why a pointer at `pixels` would not work the target, or an empty string
// when it finds none. The tests run from the target's own state outwards to what covers it.
std::string UiSystem::ExplainUnreachable(GameObject* target, Vec2 pixels) {
  Layout();
  if (!target) return "no target";
  const std::string path = "\"" + target->Path() + "\"";
  // Must come before FindNode: inactive objects have no node, so they would otherwise get the
  // vaguer message below.
  if (!target->active_in_hierarchy()) return path + " is inactive";
  NodeRef ref = FindNode(target);
  if (ref.index < 0) return path + " is not a widget of an active canvas";
  const CanvasNode& n = ref.state->nodes[ref.index];
  if (n.alpha <= 0) return path + " is invisible (an opacity group is at 0)";
  if (!n.blocks) return path + " takes no clicks (an opacity group does not block raycasts)";
  const Screen& sc = engine_.screen();
  if (pixels.x < 0 || pixels.y < 0 || pixels.x >= sc.width || pixels.y >= sc.height)
    return path + " is off the screen";
  Hit hit = Raycast(pixels);
  if (!hit.object) return "nothing at its centre takes clicks";
  // A handler above or below the target in the tree is accepted, so a label inside a button counts
  // as reachable when the button takes the hit.
  if (!hit.handler || !Related(hit.handler, target))
    return path + " is covered by \"" + hit.object->Path() + "\"";
  if (auto* sel = hit.handler->GetComponent<Selectable>(); sel && !sel->IsInteractable())
    return "\"" + hit.handler->Path() + "\" is not interactable";
  return "";
}

}  // namespace engine::ui
