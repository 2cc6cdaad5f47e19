// Keys: the engine's own key codes, independent of the platform's scancodes.
//
// Keys are physical positions (SDL scancodes): W, A, S, D stay where they are on any layout.
// Several platform keys may feed one engine key: the Android back key is Escape, keypad
// Enter is Return, and the gamepad's d-pad, A, B and Start reach Up/Down/Left/Right, Return
// and Escape. Names are what scripts and settings write ("Escape", "Space", "R", "Up", "7").
#pragma once

#include <cstddef>
#include <string_view>

namespace engine::input {

enum class Key : unsigned char {
  kNone,
  kA, kB, kC, kD, kE, kF, kG, kH, kI, kJ, kK, kL, kM,
  kN, kO, kP, kQ, kR, kS, kT, kU, kV, kW, kX, kY, kZ,
  k0, k1, k2, k3, k4, k5, k6, k7, k8, k9,
  kUp, kDown, kLeft, kRight,
  kSpace, kEscape, kReturn, kTab, kBackspace,
  kLeftShift, kRightShift, kLeftControl, kRightControl, kLeftAlt, kRightAlt,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kMinus, kEquals, kComma, kPeriod, kSlash,
  kCount
};

inline constexpr size_t kKeyCount = static_cast<size_t>(Key::kCount);

// The key named `name` (case-insensitive; "Enter" and "Back" are accepted for Return and
// Escape); Key::kNone when the name is unknown.
Key KeyFromName(std::string_view name);
// The canonical name of `key` ("Escape", "A", "0"); "None" for kNone.
std::string_view KeyName(Key key);

}  // namespace engine::input
