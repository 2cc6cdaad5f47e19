// PNG files of RGBA pixels (screenshots). Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine::render {

// Writes `rgba` (rows top first) as a PNG; false plus `error` when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error);
// Reads a PNG as RGBA (tests compare pixels); false when it cannot be read.
bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);

}  // namespace engine::render
