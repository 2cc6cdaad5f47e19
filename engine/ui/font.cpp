/*
 * Loads TrueType files and bakes their glyphs into a UiAtlas on demand. LoadFile opens a file,
 * Face picks or makes the FontFace for one pixel size in one atlas, and GetGlyph returns a glyph,
 * baking it on first use. Faces live in the atlas and follow its clear count, because a clear
 * drops the bitmaps their glyphs point to. The default regular and bold fonts are shared by the
 * whole process and stay null until LoadDefaultFonts succeeds.
 */
#include "engine/ui/font.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Static, so another layer compiling stb_truetype too cannot clash with this copy.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_truetype.h>
#pragma GCC diagnostic pop

#include "engine/core/log.h"

namespace engine::ui {

// The file is mapped, not read: only the tables and glyphs the text uses are ever paged in.
struct Font::Impl {
  // Points into `mapped` or `fallback`. stb_truetype keeps this pointer in `info` instead of
  // copying the bytes, so they must live as long as `info`.
  const unsigned char* data = nullptr;
  size_t size = 0;
  void* mapped = nullptr;               // the whole file, read-only
  std::vector<unsigned char> fallback;  // the file's bytes where it cannot be mapped
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, line_gap = 0;  // font units

  ~Impl() {
    if (mapped) ::munmap(mapped, size);
  }
  // False only when the file cannot be opened. An empty or unreadable one gives true with a small
  // or zero size, which LoadFile's size check then refuses.
  bool Open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      size = static_cast<size_t>(st.st_size);
      void* m = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (m != MAP_FAILED) {
        mapped = m;
        data = static_cast<const unsigned char*>(m);
      } else {
        fallback.resize(size);
        size_t got = 0;
        // read may return less than asked for, so it repeats until the file is complete, ends
        // early or fails; `size` then becomes what really arrived.
        for (ssize_t n; got < size && (n = ::read(fd, fallback.data() + got, size - got)) > 0;)
          got += static_cast<size_t>(n);
        fallback.resize(got);
        size = got;
        data = fallback.data();
      }
    }
    ::close(fd);
    return true;
  }
};

namespace {
uint64_t NextFontId() {
  static std::atomic<uint64_t> next{1};
  return next++;
}
}  // namespace

Font::Font() : id_(NextFontId()) {}
Font::~Font() = default;

bool Font::loaded() const { return impl_ != nullptr; }

bool Font::LoadFile(const std::string& path, std::string& error) {
  // Built apart and moved in only at the end: a failed load leaves the font, its path and its id
  // as they were.
  auto impl = std::make_unique<Impl>();
  if (!impl->Open(path)) return error = "cannot open the font file " + path, false;
  if (impl->size < 64) return error = "not a TrueType font: " + path, false;
  int offset = stbtt_GetFontOffsetForIndex(impl->data, 0);
  if (offset < 0 || !stbtt_InitFont(&impl->info, impl->data, offset))
    return error = "not a TrueType font: " + path, false;
  stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->line_gap);
  impl_ = std::move(impl);
  path_ = path;
  id_ = NextFontId();  // faces baked from the old file are never found again
  return true;
}

// The font must be loaded, as a new face reads its metrics from impl_. The reference stays good
// while the atlas keeps the face, since the map holds it by pointer.
FontFace& Font::Face(UiAtlas& atlas, int pixel_size) {
  pixel_size = std::clamp(pixel_size, kMinPixelSize, kMaxPixelSize);
  // Text asks for the same face many times in a row; this saves the map lookup.
  if (FontFace* last = atlas.last_face_;
      last && last->font_id_ == id_ && last->pixel_size_ == pixel_size)
    return *last;
  std::unique_ptr<FontFace>& slot = atlas.faces_[{id_, pixel_size}];
  if (!slot) {
    slot = std::make_unique<FontFace>();
    FontFace& f = *slot;
    f.font_ = this;
    f.font_id_ = id_;
    f.atlas_ = &atlas;
    f.pixel_size_ = pixel_size;
    // The scale makes ascent minus descent equal the pixel size. With ascent 1900, descent -500
    // and size 24 it is 24 / 2400 = 0.01, giving 19 and -5 pixels.
    f.scale_ = stbtt_ScaleForPixelHeight(&impl_->info, static_cast<float>(pixel_size));
    f.ascent_ = impl_->ascent * f.scale_;
    f.descent_ = impl_->descent * f.scale_;
    f.line_gap_ = impl_->line_gap * f.scale_;
    // Clears from before this face existed do not concern it.
    f.atlas_clears_ = atlas.clear_count();
  }
  atlas.last_face_ = slot.get();
  return *slot;
}

void FontFace::ForgetIfAtlasCleared() {
  uint64_t clears = atlas_->clear_count();
  if (clears == atlas_clears_) return;
  atlas_clears_ = clears;
  for (Glyph& g : ascii_) g.baked = false;
  others_.clear();
}

const Glyph& FontFace::GetGlyph(uint32_t codepoint) {
  // Must come before the lookup, or a glyph still marked as baked would point at a block the atlas
  // has given to something else. The returned reference may die with a later call that clears the
  // atlas.
  ForgetIfAtlasCleared();
  Glyph& g = codepoint < 128 ? ascii_[codepoint] : others_[codepoint];
  return g.baked ? g : Bake(g, codepoint);
}

Glyph& FontFace::Bake(Glyph& g, uint32_t codepoint) {
  const stbtt_fontinfo& info = font_->impl_->info;
  // A codepoint the font lacks gives glyph 0, the font's missing-glyph shape.
  int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(codepoint));
  int advance = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&info, glyph, &advance, &lsb);
  g = Glyph{};
  g.advance = advance * scale_;
  int x0, y0, x1, y1;
  // The box is relative to the pen position on the baseline, with y down, so y0 is negative for
  // what rises above it. A box from (1, -12) to (9, 0) gives w 8 and h 12.
  stbtt_GetGlyphBitmapBox(&info, glyph, scale_, scale_, &x0, &y0, &x1, &y1);
  g.x0 = x0;
  g.y0 = y0;
  g.w = x1 - x0;
  g.h = y1 - y0;
  // A space has no outline: it keeps its advance but takes no atlas room.
  if (g.w > 0 && g.h > 0 && !stbtt_IsGlyphEmpty(&info, glyph)) {
    UiAtlas& atlas = *atlas_;
    uint64_t clears = atlas.clear_count();
    if (atlas.Allocate(g.w, g.h, g.atlas)) {
      // Without pixels the block is still reserved, so packing and glyph positions are the same as
      // on a drawn screen.
      if (atlas.keeps_pixels()) {
        std::vector<unsigned char> px(static_cast<size_t>(g.w) * g.h);
        stbtt_MakeGlyphBitmap(&info, px.data(), g.w, g.h, g.w, scale_, scale_, glyph);
        atlas.Write(g.atlas, px.data(), g.w);
      }
    } else {
      // Too large for the atlas at any height: the glyph draws nothing but still advances, and is
      // marked as baked so it is not tried again.
      g.w = g.h = 0;
    }
    // A clear while allocating dropped every other glyph of this face.
    if (atlas.clear_count() != clears) {
      // Copied first, because forgetting empties others_ and `g` may be an entry in it. The copy's
      // block was packed after the clear and is still valid, so it goes into a newly looked-up
      // slot, which is returned instead of `g`.
      Glyph keep = g;
      ForgetIfAtlasCleared();
      Glyph& slot = codepoint < 128 ? ascii_[codepoint] : others_[codepoint];
      slot = keep;
      slot.baked = true;
      return slot;
    }
  } else {
    g.w = g.h = 0;
  }
  g.baked = true;
  return g;
}

int BakePixelSize(float wanted, float rest) {
  const auto clamp = [](long size) {
    return static_cast<int>(std::clamp<long>(size, Font::kMinPixelSize, Font::kMaxPixelSize));
  };
  const long at_rest = std::lround(rest);
  // Sizes that round alike use the rest size: 30.3 against 30 bakes at 30. Written as !(wanted >
  // 0) so that NaN also ends here instead of reaching the logarithm.
  if (std::lround(wanted) == at_rest || !(wanted > 0) || !(rest > 0)) return clamp(at_rest);
  // Snaps to rest times a whole power of kBakeStep, so an animated scale needs few faces. If the
  // step were 2, rest 20 and wanted 70 would give log2(3.5) = 1.81, rounded to 2, and so 80.
  const float steps = std::round(std::log(wanted / rest) / std::log(kBakeStep));
  return clamp(std::lround(rest * std::pow(kBakeStep, steps)));
}

// ---- Default fonts -----------------------------------------------------------------------

namespace {
Font& RegularSlot() {
  // Made on first use and never moved, so the pointers DefaultFont returns stay valid.
  static Font f;
  return f;
}
Font& BoldSlot() {
  static Font f;
  return f;
}
}  // namespace

Font* DefaultFont(bool bold) {
  if (bold && BoldSlot().loaded()) return &BoldSlot();
  return RegularSlot().loaded() ? &RegularSlot() : nullptr;
}

std::vector<std::string> FontSearchDirs() {
  std::vector<std::string> dirs;
  // Searched first, so it overrides the system fonts; an empty variable counts as unset.
  if (const char* env = std::getenv("TRUCKRACE_FONT_DIR"); env && *env) dirs.emplace_back(env);
  dirs.emplace_back("/usr/share/fonts/truetype/dejavu");
  dirs.emplace_back("/usr/share/fonts/dejavu");
  dirs.emplace_back("/usr/share/fonts/TTF");
  dirs.emplace_back("/usr/local/share/fonts");
  return dirs;
}

bool LoadDefaultFonts(std::string& error) {
  // Once the regular font is loaded, later calls do nothing, even if bold was missing. After a
  // failure a call searches again.
  if (RegularSlot().loaded()) return true;
  std::vector<std::string> dirs = FontSearchDirs();
  std::string ignored;
  // A broken file is passed over like a missing one, and the search goes on.
  for (const std::string& d : dirs)
    if (RegularSlot().LoadFile(d + "/DejaVuSans.ttf", ignored)) break;
  if (!RegularSlot().loaded()) {
    std::string where;
    for (const std::string& d : dirs) where += (where.empty() ? "" : ", ") + d;
    error = "ui: no font: DejaVuSans.ttf is in none of " + where +
            " (install fonts-dejavu-core or set TRUCKRACE_FONT_DIR)";
    return false;
  }
  // Searched from the first directory again, so bold may come from another place than regular. Its
  // absence is only a warning, as DefaultFont falls back to regular.
  for (const std::string& d : dirs)
    if (BoldSlot().LoadFile(d + "/DejaVuSans-Bold.ttf", ignored)) break;
  if (!BoldSlot().loaded())
    log::Warning("ui: DejaVuSans-Bold.ttf not found; bold text uses the regular font");
  return true;
}

}  // namespace engine::ui
