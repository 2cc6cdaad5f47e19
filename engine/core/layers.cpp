/*
 * Keeps one process-wide array of layer names behind a mutex, where a layer's index is its
 * position and an empty string marks a free slot. Slots are filled but never cleared, so an index
 * keeps its name once given out.
 */
#include "engine/core/layers.h"

#include <array>
#include <mutex>

namespace engine::layers {
namespace {

struct Table {
  std::mutex mutex;
  std::array<std::string, kCount> names{"Default"};
};

Table& GetTable() {
  static Table table;
  return table;
}

}  // namespace

int Define(std::string_view name) {
  Table& t = GetTable();
  std::lock_guard lock(t.mutex);
  // Existing names are matched first, so defining a name twice gives the same index.
  for (int i = 0; i < kCount; ++i)
    if (t.names[i] == name) return i;
  for (int i = 1; i < kCount; ++i)
    if (t.names[i].empty()) {
      t.names[i] = std::string(name);
      return i;
    }
  return -1;
}

int FromName(std::string_view name) {
  Table& t = GetTable();
  std::lock_guard lock(t.mutex);
  for (int i = 0; i < kCount; ++i)
    if (!t.names[i].empty() && t.names[i] == name) return i;
  return -1;
}

std::string Name(int index) {
  if (index < 0 || index >= kCount) return "";
  Table& t = GetTable();
  std::lock_guard lock(t.mutex);
  return t.names[index];
}

}  // namespace engine::layers
