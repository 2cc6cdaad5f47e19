#include "engine/render/png.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// The stb implementations are private to this file (static), so other layers may compile
// their own copies without clashing.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#include <stb_image_write.h>

namespace engine::render {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
    error = "no pixels to write";
    return false;
  }
  // Encoded in memory first: stb's own file writer ignores failed writes, so a full disk
  // would leave an empty file reported as written.
  int length = 0;
  unsigned char* png = stbi_write_png_to_mem(rgba.data(), width * 4, width, height, 4, &length);
  if (!png) {
    error = "cannot encode " + path;
    return false;
  }
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool written = file && std::fwrite(png, 1, static_cast<size_t>(length), file) ==
                             static_cast<size_t>(length);
  written = file && std::fflush(file) == 0 && written;
  const int write_errno = errno;
  if (file && std::fclose(file) != 0) written = false;
  STBIW_FREE(png);
  if (!written) {
    const int why = write_errno ? write_errno : errno;
    error = "cannot write " + path + (why ? std::string(": ") + std::strerror(why) : "");
    if (file) std::remove(path.c_str());  // no truncated picture left behind
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba) {
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
  if (!data) return false;
  rgba.assign(data, data + static_cast<size_t>(width) * height * 4);
  stbi_image_free(data);
  return true;
}

}  // namespace engine::render
