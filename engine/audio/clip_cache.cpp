/*
 * Stores clips as files that are found again by a key made from name, recipe and build.
 * ClipKeyHash makes the key, ClipCachePath puts it in the file name, and WriteClipFile also stores
 * it in the header, where OpenChecked compares it before ReadClipFile or OpenClipFile uses the
 * file. Writing goes to a temporary file that is renamed into place, so a half-written file does
 * not appear under the final name. After a successful write, files with the clip's older keys are
 * removed.
 */
#include "engine/audio/clip_cache.h"

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include <unistd.h>

#ifndef TRUCK_SYNTH_FINGERPRINT
// Used when the build sets no fingerprint. Edits to the synthesiser then leave the keys as they
// were, and kFormatVersion has to be raised to retire old files.
#define TRUCK_SYNTH_FINGERPRINT "unknown"
#endif

namespace engine::audio {
namespace {

namespace fs = std::filesystem;

// Raise on any change of the file layout or of how a recipe maps to samples that the
// synthesiser's source fingerprint (set by the build) would not catch.
constexpr uint32_t kFormatVersion = 2;  // 2: 16-bit values
constexpr char kMagic[8] = {'T', 'R', 'C', 'L', 'I', 'P', '\r', '\n'};

static_assert(std::endian::native == std::endian::little,
              "clip files hold little-endian samples; add byte swapping for this target");

// Written and read as raw bytes, so field order and sizes are the format. The order leaves no
// padding: 8 + 4 * 4 + 2 * 8 = 40 bytes, with the samples right behind.
struct Header {
  char magic[8];
  uint32_t version;
  uint32_t sample_rate;
  uint32_t channels;
  uint32_t flags;  // No loop metadata yet: always 0; a reader rejects bits it does not know.
  uint64_t frames;
  uint64_t hash;
};
static_assert(sizeof(Header) == 40, "the header layout is part of the file format");

// The standard 64-bit FNV-1a constants; other values would change every key.
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

// Takes the running hash, so pieces can be chained by passing each result on. The product wraps at
// 64 bits, as FNV expects.
uint64_t Fnv(uint64_t h, const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * kFnvPrime;
  return h;
}

// Makes temporary names unique across threads and processes sharing the folder.
std::string TempSuffix() {
  // Drawn once per process to tell processes apart; the atomic counter tells calls within one
  // process apart, whichever thread makes them.
  static const uint64_t nonce = [] {
    std::random_device rd;
    return (static_cast<uint64_t>(rd()) << 32) ^ rd() ^
           static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }();
  static std::atomic<uint64_t> counter{0};
  char buf[48];
  std::snprintf(buf, sizeof buf, ".tmp-%016llx-%llu", static_cast<unsigned long long>(nonce),
                static_cast<unsigned long long>(counter.fetch_add(1)));
  return buf;
}

// Accepts lower case only, which is what ClipCachePath writes.
bool IsHex16(std::string_view s) {
  if (s.size() != 16) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Removes NAME's files of other keys, and temporary files a crashed writer left (old ones
// only: another process may be writing a fresh one right now).
void RemoveStale(const fs::path& dir, const std::string& name, const std::string& keep) {
  const std::string prefix = name + "-";
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string file = entry.path().filename().string();
    if (file == keep || file.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string_view rest = std::string_view(file).substr(prefix.size());
    // The prefix alone is not enough, since a name may contain a dash: for "engine", the file of
    // "engine-idle" also begins with "engine-", but "idle-..." is not 16 hex digits and so is
    // kept.
    if (rest.size() < 16 + 5 || !IsHex16(rest.substr(0, 16))) continue;
    const std::string_view tail = rest.substr(16);
    bool stale = tail == ".clip";
    if (!stale && tail.substr(0, 9) == ".clip.tmp") {
      std::error_code time_ec;
      const auto written = fs::last_write_time(entry.path(), time_ec);
      // A temporary file whose age cannot be read is kept.
      stale = !time_ec && now - written > std::chrono::hours(1);
    }
    if (stale) fs::remove(entry.path(), ec);
  }
}

}  // namespace

// The first variable that fits wins. TRUCKRACE_CLIP_CACHE is taken as it stands, even when empty,
// while the other two count only when non-empty.
std::string ClipCacheDir() {
  if (const char* env = std::getenv("TRUCKRACE_CLIP_CACHE")) return env;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
    return std::string(xdg) + "/truckrace/clips";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.cache/truckrace/clips";
  return {};
}

// Whatever goes in here decides when a cached clip is replaced: a new format version, sample rate,
// fingerprint, compiler version (where the macro exists), name or recipe gives a new key.
uint64_t ClipKeyHash(std::string_view name, std::string_view recipe_bytes) {
  static constexpr std::string_view kFingerprint = TRUCK_SYNTH_FINGERPRINT
#ifdef __VERSION__
      " " __VERSION__
#endif
      ;
  const uint32_t fixed[2] = {kFormatVersion, static_cast<uint32_t>(kSampleRate)};
  uint64_t h = Fnv(kFnvOffset, fixed, sizeof fixed);
  h = Fnv(h, kFingerprint.data(), kFingerprint.size());
  h = Fnv(h, name.data(), name.size());
  h = Fnv(h, "\0", 1);  // "ab"+"c" and "a"+"bc" differ.
  return Fnv(h, recipe_bytes.data(), recipe_bytes.size());
}

std::string ClipCachePath(const std::string& dir, const std::string& name, uint64_t hash) {
  char hex[17];
  // Padded to 16 digits because RemoveStale relies on that width: hash 0xab gives
  // NAME-00000000000000ab.clip.
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return dir + "/" + name + "-" + hex + ".clip";
}

namespace {

// Opens the clip file at `path` and checks its header and size; nullptr when there is no file
// (`error` empty) or when it is unusable (`error` says why).
std::FILE* OpenChecked(const std::string& path, uint64_t hash, Header& h, std::string& error) {
  error.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;  // Not cached yet.
  // Closes the file on each failed check. On success the caller owns the stream and has to close
  // it.
  auto fail = [&](std::string why) -> std::FILE* {
    std::fclose(f);
    error = path + ": " + std::move(why);
    return nullptr;
  };
  if (std::fread(&h, sizeof h, 1, f) != 1) return fail("shorter than a header");
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.version != kFormatVersion)
    return fail("not a clip file of version " + std::to_string(kFormatVersion));
  if (h.hash != hash) return fail("made from another recipe");
  // The frame limit also keeps the size sum below from overflowing: 2^32 frames * 2 channels * 2
  // bytes is 2^34.
  if ((h.channels != 1 && h.channels != 2) || h.sample_rate != kSampleRate || h.flags != 0 ||
      h.frames == 0 || h.frames > (uint64_t{1} << 32))
    return fail("bad header");
  const uint64_t count = h.frames * h.channels;
  if (std::fseek(f, 0, SEEK_END) != 0) return fail("cannot seek");
  const long size = std::ftell(f);
  // The size must match exactly, so both cut-off and overlong files are refused. A mono clip of
  // 48000 frames takes 40 + 96000 = 96040 bytes.
  if (size < 0 || static_cast<uint64_t>(size) != sizeof h + count * sizeof(int16_t))
    return fail(std::to_string(size) + " bytes, expected " +
                std::to_string(sizeof h + count * sizeof(int16_t)));
  return f;
}

}  // namespace

std::shared_ptr<AudioClip> ReadClipFile(const std::string& path, const std::string& name,
                                        uint64_t hash, std::string& error, bool samples) {
  Header h;
  std::FILE* f = OpenChecked(path, hash, h, error);
  if (!f) return nullptr;
  // Closes the stream on every return below, early ones included.
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{f};
  if (!samples)
    return AudioClip::WithoutSamples(name, static_cast<int>(h.channels),
                                     static_cast<int64_t>(h.frames),
                                     static_cast<int>(h.sample_rate));
  // OpenChecked left the position at the end of the file when it measured the size; without this
  // seek the read would get nothing.
  if (std::fseek(f, sizeof h, SEEK_SET) != 0) return error = path + ": cannot seek", nullptr;

  std::vector<int16_t> pcm(static_cast<size_t>(h.frames * h.channels));
  if (std::fread(pcm.data(), sizeof(int16_t), pcm.size(), f) != pcm.size())
    return error = path + ": read failed", nullptr;
  return std::make_shared<AudioClip>(name, static_cast<int>(h.channels), std::move(pcm),
                                     static_cast<int>(h.sample_rate));
}

std::shared_ptr<AudioClip> OpenClipFile(const std::string& path, const std::string& name,
                                        uint64_t hash, std::string& error) {
  Header h;
  std::FILE* f = OpenChecked(path, hash, h, error);
  if (!f) return nullptr;
  // The descriptor outlives the stream: a later rewrite of the cache renames a new file over
  // this one, which stays readable as it was.
  const int fd = dup(fileno(f));
  std::fclose(f);
  if (fd < 0) return error = path + ": cannot keep the file open", nullptr;
  const int channels = static_cast<int>(h.channels);
  const auto frames = static_cast<int64_t>(h.frames);
  return AudioClip::Streamed(name, channels, frames, static_cast<int>(h.sample_rate),
                             std::make_shared<ClipFile>(fd, sizeof h, channels, frames));
}

// The clip must hold its samples in memory. One made by WithoutSamples or Streamed has an empty
// pcm(), so the header would announce frames that do not follow and OpenChecked would refuse the
// file.
bool WriteClipFile(const AudioClip& clip, const std::string& path, uint64_t hash,
                   std::string& error) {
  const fs::path target(path);
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) {
    error = "cannot create " + target.parent_path().string() + ": " + ec.message();
    return false;
  }

  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.version = kFormatVersion;
  h.sample_rate = static_cast<uint32_t>(clip.sample_rate());
  h.channels = static_cast<uint32_t>(clip.channels());
  h.flags = 0;
  h.frames = static_cast<uint64_t>(clip.frames());
  h.hash = hash;

  // Placed in the target's own folder, so the rename stays within one file system and replaces an
  // existing file in one step.
  const std::string temp = path + TempSuffix();
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return error = "cannot write " + temp, false;
  bool ok = std::fwrite(&h, sizeof h, 1, f) == 1;
  const size_t count = clip.pcm().size();
  ok = ok && std::fwrite(clip.data(), sizeof(int16_t), count, f) == count;
  // Closing writes out what is still buffered, so a full disk may show only here. It comes before
  // "ok" in the expression so that the file is closed even after a failed write.
  ok = std::fclose(f) == 0 && ok;
  if (ok) {
    fs::rename(temp, target, ec);
    ok = !ec;
  }
  if (!ok) {
    fs::remove(temp, ec);
    return error = "cannot write " + path, false;
  }
  // The file name is NAME-<16 hex>.clip (ClipCachePath): NAME's other keys are stale now.
  const std::string file = target.filename().string();
  // The dash, 16 hex digits and ".clip" make 22 characters: a 26-character file name leaves a
  // 4-character NAME.
  constexpr size_t kKeyPart = 1 + 16 + 5;
  // Runs only after the rename, so older files go once their replacement is in place; a failed
  // removal does not fail the write.
  if (file.size() > kKeyPart)
    RemoveStale(target.parent_path(), file.substr(0, file.size() - kKeyPart), file);
  return true;
}

}  // namespace engine::audio
