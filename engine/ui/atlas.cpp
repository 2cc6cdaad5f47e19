#include "engine/ui/atlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/engine.h"
#include "engine/ui/font.h"

namespace engine::ui {
namespace {
constexpr int kPad = 1;  // blank texels around every entry, so bilinear taps never bleed
constexpr int kMaxCorner = 256;
constexpr int kWhiteSize = 4;
}  // namespace

UiAtlas& UiAtlas::Of(Engine& engine) {
  UiAtlas& atlas = engine.Own<UiAtlas>();
  if (atlas.keeps_pixels_ && !engine.screen().drawn) atlas.DropPixels();
  if (atlas.image_.lost) {
    // The renderer lost the pixels (a new one): every entry is baked again on demand.
    atlas.image_.lost = false;
    atlas.Clear();
  }
  return atlas;
}

void UiAtlas::DropPixels() {
  keeps_pixels_ = false;
  std::vector<ImagePatch>().swap(image_.patches);  // = {} would keep the memory
  ++image_.version;
}

UiAtlas::~UiAtlas() = default;

UiAtlas::UiAtlas() {
  image_.width = kWidth;
  image_.height = kInitialHeight;
  image_.channels = 1;
  image_.gpu_only = true;
  image_.version = 1;
  skyline_.assign(1, Segment{0, 0, kWidth});
}

void UiAtlas::Clear() {
  image_.patches.clear();
  ++image_.cleared;
  skyline_.assign(1, Segment{0, 0, kWidth});
  has_white_ = false;
  corners_.clear();
  ++generation_;
  ++clear_count_;
  ++image_.version;
}

bool UiAtlas::TryPack(int w, int h, AtlasRect& out) {
  const int pw = w + 2 * kPad, ph = h + 2 * kPad;
  // Bottom-left on the skyline: the spot whose top ends lowest, then the one that leaves the
  // least blank area under the block, then the leftmost. Entries of growing sizes (a text
  // under a scale animation) fill the gaps beside each other instead of a row each.
  size_t best = skyline_.size();
  int best_y = 0, best_top = 0;
  long best_waste = 0;
  for (size_t i = 0; i < skyline_.size() && skyline_[i].x + pw <= kWidth; ++i) {
    int y = 0;
    size_t j = i;
    for (int covered = 0; covered < pw; covered += skyline_[j++].width)
      y = std::max(y, skyline_[j].y);
    long waste = 0;
    j = i;
    for (int left = pw; left > 0; left -= skyline_[j++].width)
      waste += static_cast<long>(std::min(left, skyline_[j].width)) * (y - skyline_[j].y);
    const int top = y + ph;
    if (best == skyline_.size() || top < best_top || (top == best_top && waste < best_waste)) {
      best = i, best_y = y, best_top = top, best_waste = waste;
    }
  }
  if (best == skyline_.size() || best_top > image_.height) return false;
  // The block's top replaces the skyline under it; a segment it covers in part keeps the rest.
  const int x0 = skyline_[best].x, x1 = x0 + pw;
  std::vector<Segment> next;
  next.reserve(skyline_.size() + 2);
  for (const Segment& seg : skyline_) {
    const int end = seg.x + seg.width;
    if (end <= x0 || seg.x >= x1) {
      next.push_back(seg);
      continue;
    }
    if (seg.x == x0) next.push_back({x0, best_top, pw});  // x0 starts a segment
    if (end > x1) next.push_back({x1, seg.y, end - x1});
  }
  // Neighbours at one height are one segment, so the scan above stays short.
  skyline_.clear();
  for (const Segment& seg : next) {
    if (!skyline_.empty() && skyline_.back().y == seg.y) {
      skyline_.back().width += seg.width;
    } else {
      skyline_.push_back(seg);
    }
  }
  out = {x0 + kPad, best_y + kPad, w, h};
  return true;
}

bool UiAtlas::Allocate(int w, int h, AtlasRect& out) {
  if (w <= 0 || h <= 0) return out = {}, true;
  if (w + 2 * kPad > kWidth || h + 2 * kPad > kMaxHeight) return false;
  while (!TryPack(w, h, out)) {
    if (image_.height < kMaxHeight) {
      // Rows are appended, so every packed entry keeps its pixel position.
      image_.height *= 2;
      ++generation_;
      ++image_.version;
    } else {
      Clear();
    }
  }
  return true;
}

void UiAtlas::Write(const AtlasRect& r, const uint8_t* pixels, int stride) {
  if (!keeps_pixels_ || r.w <= 0 || r.h <= 0) return;
  ImagePatch& p = image_.patches.emplace_back();
  p.x = r.x, p.y = r.y, p.width = r.w, p.height = r.h;
  p.pixels.resize(static_cast<size_t>(r.w) * r.h);
  for (int y = 0; y < r.h; ++y)
    std::memcpy(&p.pixels[static_cast<size_t>(y) * r.w], pixels + static_cast<size_t>(y) * stride,
                static_cast<size_t>(r.w));
  ++image_.version;
}

Vec2 UiAtlas::white_uv() {
  if (!has_white_) {
    Allocate(kWhiteSize, kWhiteSize, white_);
    uint8_t block[kWhiteSize * kWhiteSize];
    std::memset(block, 255, sizeof block);
    Write(white_, block, kWhiteSize);
    has_white_ = true;
  }
  return Uv(white_.x + kWhiteSize * 0.5f, white_.y + kWhiteSize * 0.5f);
}

AtlasRect UiAtlas::Corner(int radius) {
  radius = std::clamp(radius, 1, kMaxCorner);
  if (corners_.size() <= static_cast<size_t>(radius)) corners_.resize(radius + 1);
  if (corners_[radius].w == 0) {
    AtlasRect r;
    if (!Allocate(radius, radius, r)) return {};
    // Allocation may have cleared the table.
    if (corners_.size() <= static_cast<size_t>(radius)) corners_.resize(radius + 1);
    std::vector<uint8_t> px(static_cast<size_t>(radius) * radius);
    const float c = static_cast<float>(radius);
    for (int y = 0; y < radius; ++y)
      for (int x = 0; x < radius; ++x) {
        float dx = c - (x + 0.5f), dy = c - (y + 0.5f);
        // Distance to the arc gives a one-pixel anti-aliased edge.
        float cov = std::clamp(c - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
        px[static_cast<size_t>(y) * radius + x] = static_cast<uint8_t>(std::lround(cov * 255));
      }
    Write(r, px.data(), radius);
    corners_[radius] = r;
  }
  return corners_[radius];
}

}  // namespace engine::ui
