// UI system: lays out and batches every active root Canvas each frame, and runs the event
// system (pointer hover, press, drag and click; the selected widget; keyboard and gamepad
// navigation).
//
// Frame: EndFrame (after LateUpdate, so it sees this frame's widget changes) lays every
// canvas out and fills one DrawList per canvas, in ascending sortOrder. Add this system to
// the engine BEFORE the renderer, whose EndFrame then draws draw_lists() over the 3D scene.
// Work per frame is proportional to the widgets: only graphics whose settings, rectangle,
// colour or opacity changed rebuild their quads, and a canvas whose widgets did not change
// keeps last frame's draw list. A canvas re-flattens its widget list only when widgets were
// enabled, disabled, added, removed or reparented.
//
// A run that draws nothing (headless) turns batching off: EndFrame still lays the canvases out
// (opacity, interactable state and the widgets' visual states stay current for game code and
// scripts), but no graphic builds its quads and no draw list is filled.
//
// Input is pushed in (the input layer during BeginFrame, scripts between frames). Each
// call first brings the layout up to date, then delivers its hooks synchronously, so a
// click's bindings have run when InjectPointer(kUp) or Submit() returns. Clicks reach only
// the topmost raycast target under the pointer (bubbling up to the nearest PointerHandler)
// of an active, enabled widget whose groups' opacity is above 0 and that blocks raycasts.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/pointer_handler.h"
#include "engine/ui/selectable.h"

namespace engine::ui {

class Canvas;
struct CanvasState;

class UiSystem : public EngineSystem {
 public:
  explicit UiSystem(Engine& engine);
  ~UiSystem() override;
  // The UiSystem added to `engine`; nullptr when it has none.
  static UiSystem* Of(const Engine& engine) { return engine.GetSystem<UiSystem>(); }

  void EndFrame(Engine&) override { Update(); }
  // Forgets pointers and the selection (their objects are about to go).
  void OnSceneSwitch(Engine&) override;

  // Layout and batching of every canvas (what EndFrame does).
  void Update();
  // Layout only: rectangles, opacity and interactable state of every widget.
  void Layout();
  // Whether Update builds quads and draw lists (true by default); false when nothing draws.
  void set_batching(bool on) { batching_ = on; }
  // One list per active root canvas, in drawing order; valid until the next Update.
  const std::vector<const DrawList*>& draw_lists() const { return draw_lists_; }

  // A pointer (0 = mouse or first touch) at screen pixels, origin top-left.
  void InjectPointer(int pointer_id, PointerPhase phase, Vec2 pixels);
  // Moves the selection (or lets the selected slider use the move). With nothing selected,
  // selects the first reachable widget. False when nothing could be selected.
  bool Navigate(NavDirection direction);
  // Clicks the selected widget (a toggle flips). False when nothing is selected.
  bool Submit();
  // Sends the named message "OnCancel" to the selected widget's object; false when none
  // is selected or nothing received it.
  bool Cancel();

  GameObject* selected();
  // Selects a widget with a Selectable (nullptr clears the selection).
  void SetSelected(GameObject* object);

  struct Hit {
    GameObject* object = nullptr;   // topmost raycast target under the point
    GameObject* handler = nullptr;  // the object its pointer events go to (may be null)
  };
  // What a pointer at `pixels` would reach now (uses the last layout).
  Hit Raycast(Vec2 pixels) const;

  struct ClickResult {
    GameObject* receiver = nullptr;  // the object that got the click; null: none
    bool accepted = false;           // it was interactable and reacted
  };
  // The click delivered by the last pointer release (reset at every press).
  const ClickResult& last_click() const { return last_click_; }
  // Why a click at `pixels` cannot reach `target` now, in a few words ("" when it can).
  std::string ExplainUnreachable(GameObject* target, Vec2 pixels);

  // Counters for tests and benchmarks: graphics rebuilt or recoloured in the last Update,
  // and canvases that re-flattened their widget lists.
  int graphics_refreshed() const { return graphics_refreshed_; }
  int canvases_rebuilt() const { return canvases_rebuilt_; }

 private:
  struct PointerState {
    int id = 0;
    Ref<GameObject> hover;  // references: a widget destroyed meanwhile reads null
    Ref<GameObject> press;
    Vec2 press_position{0, 0};
    bool down = false;
  };
  struct NodeRef {
    CanvasState* state = nullptr;
    int index = -1;
  };

  void CollectCanvases();
  void RebuildIfStale(Canvas& canvas);
  void LayoutCanvas(Canvas& canvas);
  bool RefreshCanvas(CanvasState& state);
  void Assemble(CanvasState& state);
  NodeRef FindNode(const GameObject* object) const;
  PointerState& Pointer(int id);
  void ValidateStates();
  template <class Fn>
  void Dispatch(GameObject* object, Fn&& fn);
  void SetHover(PointerState& p, GameObject* object, const PointerEvent& e);
  bool Navigable(const NodeRef& ref) const;

  Engine& engine_;
  std::vector<Canvas*> canvases_;  // active roots, ascending sortOrder
  std::vector<std::shared_ptr<DrawList>> frame_lists_;
  std::vector<const DrawList*> draw_lists_;
  std::vector<PointerState> pointers_;
  Ref<GameObject> selected_;
  ClickResult last_click_;
  int graphics_refreshed_ = 0;
  int canvases_rebuilt_ = 0;
  bool batching_ = true;
};

}  // namespace engine::ui
