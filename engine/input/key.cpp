/*
 * Translates between key codes and their text names through one table indexed by the enum value.
 * Both directions read that table, so a name produced from a key is also accepted when looked up,
 * apart from "None", which stands for no key.
 */
#include "engine/input/key.h"

#include <array>
#include <cctype>

namespace engine::input {
namespace {

// Indexed by Key; must follow the enum's order.
constexpr std::array<std::string_view, kKeyCount> kNames = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "Up", "Down", "Left", "Right",
    "Space", "Escape", "Return", "Tab", "Backspace",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Minus", "Equals", "Comma", "Period", "Slash",
};

// The casts to unsigned char are required, since std::tolower is undefined for negative char
// values.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

Key KeyFromName(std::string_view name) {
  if (EqualsNoCase(name, "Enter")) return Key::kReturn;
  if (EqualsNoCase(name, "Back")) return Key::kEscape;
  // Starts at 1 because entry 0 is the name for no key, which is also the result when nothing
  // matches.
  for (size_t i = 1; i < kNames.size(); ++i)
    if (EqualsNoCase(name, kNames[i])) return static_cast<Key>(i);
  return Key::kNone;
}

std::string_view KeyName(Key key) {
  // A value past the table falls back to "None".
  size_t i = static_cast<size_t>(key);
  return i < kNames.size() ? kNames[i] : kNames[0];
}

}  // namespace engine::input
