// Canvas state (internal to the UI layer): a canvas's widgets flattened in draw order, the
// result of the last layout pass, and its draw list. Only ui_system.cpp reads or writes it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ui/draw_list.h"
#include "engine/ui/layout.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace engine::ui {

class CanvasGroup;
class Graphic;
class PointerHandler;
class RectTransform;
class Selectable;

struct CanvasNode {
  GameObject* object = nullptr;
  RectTransform* rect = nullptr;
  Graphic* graphic = nullptr;
  Selectable* selectable = nullptr;
  CanvasGroup* group = nullptr;
  int parent = -1;  // node index; -1: the canvas
  const Transform* parent_transform = nullptr;
  size_t child_count = 0;
  uint32_t first_handler = 0, handler_count = 0;  // into CanvasState::handlers
  // Last layout pass.
  NodeFrame frame;
  Vec4 screen{0, 0, 0, 0};  // x, y, w, h, top-left
  float alpha = 1;
  bool interactable = true;
  bool blocks = true;
};

struct CanvasState {
  std::vector<CanvasNode> nodes;
  std::vector<PointerHandler*> handlers;
  size_t root_child_count = 0;
  uint64_t structure_version = 0;
  bool order_changed = true;
  std::shared_ptr<DrawList> list = std::make_shared<DrawList>();
};

}  // namespace engine::ui
