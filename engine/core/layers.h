// Layers: up to 32 named collision and rendering layers. Layer 0 is "Default"; the engine
// defines no other. Each game declares the layers its code looks up by name in its component
// registration (`Define` in its RegisterComponents, before any scene loads), so the names are
// known before a scene or a FromName asks for them; a scene's "layer" names are defined as the
// scene loads. The physics layer adds its collision matrix on top of these names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine::layers {

inline constexpr int kCount = 32;

// Index of a named layer, adding the name if there is room; -1 when the table is full.
int Define(std::string_view name);
// Index of a defined layer; -1 when unknown.
int FromName(std::string_view name);
// Name of a layer index; "" when undefined.
std::string Name(int index);
inline uint32_t Mask(int index) { return index >= 0 && index < kCount ? (1u << index) : 0u; }

}  // namespace engine::layers
