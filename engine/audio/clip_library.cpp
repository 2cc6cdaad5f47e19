#include "engine/audio/clip_library.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/audio/clip_cache.h"
#include "engine/audio/synth/recipe.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/startup_marks.h"

#ifndef TRUCK_SOURCE_CONTENT_DIR
#define TRUCK_SOURCE_CONTENT_DIR "content"
#endif

namespace engine::audio {
namespace {

bool SafeName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
}

void Put16(std::ostream& out, uint16_t v) {
  const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
  out.write(b, 2);
}
void Put32(std::ostream& out, uint32_t v) {
  const char b[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                     static_cast<char>((v >> 16) & 0xff), static_cast<char>(v >> 24)};
  out.write(b, 4);
}

struct Made {
  std::shared_ptr<AudioClip> clip;
  std::string error;
};

std::atomic<bool> g_without_samples{false};

// Clips of more sample bytes than this (the music loops) live only while something holds
// them, and play streamed from the disk cache where there is one.
constexpr int64_t kKeptBytes = 256 * 1024;
int64_t SampleBytes(const AudioClip& clip) {
  return clip.frames() * clip.channels() * static_cast<int64_t>(sizeof(int16_t));
}

Made MakeForProcess(const std::string& name, bool& from_cache);
bool CachedWhole(const std::string& name);

// Every clip made once while something holds it: a second request for a clip being made (by
// the prewarm threads or another caller) waits for it instead of making it twice, and a music
// loop nothing holds any more is freed (the next request reads it again from the disk cache).
// Clips of up to kKeptBytes (sounds, short loops, every clip without samples) are kept once
// made, so a prefab instantiated during play never reads a file for its sound. A clip that
// could not be made keeps its error, so it is not tried again.
class ProcessClips {
 public:
  static ProcessClips& Global() {
    static ProcessClips cache;
    return cache;
  }
  ~ProcessClips() { Wait(); }

  Made Get(const std::string& name) {
    std::promise<Made> promise;
    std::shared_future<Made> future;
    bool mine = false;
    {
      std::lock_guard lock(mutex_);
      Entry& e = entries_[name];
      if (std::shared_ptr<AudioClip> alive = e.clip.lock()) return {alive, {}};
      if (!e.making.valid()) {
        e.making = promise.get_future().share();
        mine = true;
      }
      future = e.making;
    }
    if (mine) {
      bool cached = false;
      Made made = MakeForProcess(name, cached);
      startup::Mark("clip " + name + (cached ? " read" : " made"));
      {
        std::lock_guard lock(mutex_);
        Entry& e = entries_[name];
        e.clip = made.clip;
        if (made.clip && SampleBytes(*made.clip) <= kKeptBytes) e.kept = made.clip;
        if (made.clip) e.making = {};  // the waiters hold the future; the entry the clip
      }
      promise.set_value(std::move(made));
    }
    return future.get();
  }

  void Prewarm(std::vector<std::string> names, int threads) {
    std::lock_guard lock(threads_mutex_);
    auto shared = std::make_shared<std::vector<std::string>>(std::move(names));
    auto next = std::make_shared<std::atomic<size_t>>(0);
    for (int t = 0; t < threads; ++t)
      threads_.emplace_back([this, shared, next] {
        for (size_t i; !cancel_ && (i = next->fetch_add(1)) < shared->size();) {
          const std::string& name = (*shared)[i];
          if (!CachedWhole(name)) Get(name);
        }
      });
  }

  void Wait() {
    std::lock_guard lock(threads_mutex_);
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  void Stop() {
    cancel_ = true;
    Wait();
    cancel_ = false;
  }

 private:
  struct Entry {
    std::weak_ptr<AudioClip> clip;
    std::shared_ptr<AudioClip> kept;  // small clips only
    std::shared_future<Made> making;  // while being made, or for good when it failed
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  std::mutex threads_mutex_;
  std::vector<std::thread> threads_;
  std::atomic<bool> cancel_{false};
};

}  // namespace

std::string RecipeDir() {
  if (const char* env = std::getenv("TRUCKRACE_CONTENT"); env && *env)
    return std::string(env) + "/audio";
  return std::string(TRUCK_SOURCE_CONTENT_DIR) + "/audio";
}

std::vector<std::string> RecipeNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(RecipeDir(), ec)) {
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// NAME's recipe file as bytes; false plus `error` when the name or the file is bad.
bool ReadRecipe(const std::string& name, std::string& path, std::string& text, std::string& error) {
  if (!SafeName(name)) {
    error = "a clip name of letters, digits, '_' or '-' (\"" + name + "\" is not)";
    return false;
  }
  path = RecipeDir() + "/" + name + ".json";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "a known clip (no recipe " + path + ")";
    return false;
  }
  std::stringstream bytes;
  bytes << in.rdbuf();
  text = std::move(bytes).str();
  return true;
}

std::shared_ptr<AudioClip> Synthesize(const std::string& name, const std::string& path,
                                      const std::string& text, std::string& error) {
  nlohmann::json recipe = nlohmann::json::parse(text, nullptr, false, true);
  if (recipe.is_discarded()) {
    error = path + ": not valid JSON";
    return nullptr;
  }
  std::shared_ptr<AudioClip> clip = synth::Synthesize(name, recipe, error);
  if (!clip) error = RecipeDir() + "/" + error;
  return clip;
}

}  // namespace

std::shared_ptr<AudioClip> MakeClip(const std::string& name, std::string& error) {
  std::string path, text;
  if (!ReadRecipe(name, path, text, error)) return nullptr;
  return Synthesize(name, path, text, error);
}

std::shared_ptr<AudioClip> LoadClip(const std::string& name, std::string& error, bool* from_cache) {
  if (from_cache) *from_cache = false;
  std::string path, text;
  if (!ReadRecipe(name, path, text, error)) return nullptr;
  const std::string dir = ClipCacheDir();
  if (dir.empty()) return Synthesize(name, path, text, error);

  const uint64_t hash = ClipKeyHash(name, text);
  const std::string file = ClipCachePath(dir, name, hash);
  std::string cache_error;
  if (auto clip = ReadClipFile(file, name, hash, cache_error)) {
    if (from_cache) *from_cache = true;
    return clip;
  }
  if (!cache_error.empty())
    log::Warning("audio: clip cache: ignoring " + cache_error + "; making the clip again");
  std::shared_ptr<AudioClip> clip = Synthesize(name, path, text, error);
  if (clip && !WriteClipFile(*clip, file, hash, cache_error)) {
    // One line per process: an unwritable folder would otherwise report every clip.
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true))
      log::Warning("audio: clip cache: " + cache_error + "; clips are synthesised uncached");
  }
  return clip;
}

void SetClipsWithoutSamples(bool without) {
  g_without_samples = without;
}

namespace {

Made MakeForProcess(const std::string& name, bool& from_cache) {
  Made made;
  std::string path, text;
  if (!ReadRecipe(name, path, text, made.error)) return made;
  const std::string dir = ClipCacheDir();
  const uint64_t hash = ClipKeyHash(name, text);
  const std::string file = dir.empty() ? std::string() : ClipCachePath(dir, name, hash);
  if (!g_without_samples) {
    // A music loop whose file is whole plays streamed from it; anything else is read (or
    // made, and cached) whole, and a music loop made now streams from the file just written.
    std::string ignored;
    std::shared_ptr<AudioClip> header =
        dir.empty() ? nullptr : ReadClipFile(file, name, hash, ignored, false);
    if (!header || SampleBytes(*header) <= kKeptBytes) {
      made.clip = LoadClip(name, made.error, &from_cache);
      if (!made.clip || SampleBytes(*made.clip) <= kKeptBytes || dir.empty()) return made;
    }
    if (auto streamed = OpenClipFile(file, name, hash, ignored)) {
      from_cache = true;
      made.clip = std::move(streamed);
    } else if (!made.clip) {
      made.clip = LoadClip(name, made.error, &from_cache);
    }
    return made;
  }
  if (!dir.empty()) {
    std::string ignored;
    made.clip = ReadClipFile(file, name, hash, ignored, false);
    from_cache = made.clip != nullptr;
    if (made.clip) return made;
  }
  // Not cached: made whole (and cached) once, then only its length is kept.
  std::shared_ptr<AudioClip> whole = LoadClip(name, made.error);
  if (whole)
    made.clip =
        AudioClip::WithoutSamples(name, whole->channels(), whole->frames(), whole->sample_rate());
  return made;
}

// True when NAME's clip file of its current recipe is whole in the disk cache, or when there
// is nothing to prewarm it into (no cache folder, a bad recipe: the request reports it).
bool CachedWhole(const std::string& name) {
  const std::string dir = ClipCacheDir();
  std::string path, text, error;
  if (dir.empty() || !ReadRecipe(name, path, text, error)) return true;
  const uint64_t hash = ClipKeyHash(name, text);
  return ReadClipFile(ClipCachePath(dir, name, hash), name, hash, error, false) != nullptr;
}

}  // namespace

void RegisterClipAssets() {
  if (Assets::Global().HasKind(AudioClip::kAssetKind)) return;
  Assets::Global().AddKind(
      std::string(AudioClip::kAssetKind),
      [](std::string_view name, std::string& error) -> std::shared_ptr<void> {
        Made made = ProcessClips::Global().Get(std::string(name));
        if (!made.clip) error = made.error;
        return made.clip;
      },
      Assets::Keep::kWhileUsed);
}

std::shared_ptr<AudioClip> GetClip(const std::string& name) {
  RegisterClipAssets();
  std::string error;
  auto asset = Assets::Global().Get(AudioClip::kAssetKind, name, error);
  if (!asset) {
    log::Error("audio: clip \"" + name + "\": expected " + error);
    return nullptr;
  }
  return std::static_pointer_cast<AudioClip>(asset);
}

void PrewarmClips(std::vector<std::string> names) {
  if (names.empty()) {
    // Largest recipes first: the music loops take 100x longer than a UI sound, so starting
    // them first ends the prewarm (and the menu music a scene waits for) soonest when the
    // clips are not cached yet.
    std::vector<std::pair<std::uintmax_t, std::string>> by_size;
    for (std::string& name : RecipeNames()) {
      std::error_code ec;
      const std::uintmax_t size =
          std::filesystem::file_size(RecipeDir() + "/" + name + ".json", ec);
      by_size.emplace_back(ec ? 0 : size, std::move(name));
    }
    std::stable_sort(by_size.begin(), by_size.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& entry : by_size) names.push_back(std::move(entry.second));
  }
  const int threads =
      static_cast<int>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1u, 4u));
  ProcessClips::Global().Prewarm(std::move(names), threads);
}

void WaitForPrewarm() {
  ProcessClips::Global().Wait();
}

void StopPrewarm() {
  ProcessClips::Global().Stop();
}

bool WriteWav(const AudioClip& clip, const std::string& path, std::string& error) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return error = "cannot write " + path, false;
  const uint32_t channels = static_cast<uint32_t>(clip.channels());
  const uint32_t data_bytes = static_cast<uint32_t>(clip.pcm().size() * 2);
  out.write("RIFF", 4);
  Put32(out, 36 + data_bytes);
  out.write("WAVEfmt ", 8);
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, static_cast<uint16_t>(channels));
  Put32(out, static_cast<uint32_t>(clip.sample_rate()));
  Put32(out, static_cast<uint32_t>(clip.sample_rate()) * channels * 2);
  Put16(out, static_cast<uint16_t>(channels * 2));
  Put16(out, 16);
  out.write("data", 4);
  Put32(out, data_bytes);
  std::vector<char> data(data_bytes);
  for (size_t i = 0; i < clip.pcm().size(); ++i) {
    const auto v = static_cast<uint16_t>(clip.pcm()[i]);
    data[2 * i] = static_cast<char>(v & 0xff);
    data[2 * i + 1] = static_cast<char>(v >> 8);
  }
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!out) return error = "cannot write " + path, false;
  return true;
}

int RenderClipToWav(const std::string& name, const std::string& path) {
  std::string error;
  std::shared_ptr<AudioClip> clip = LoadClip(name, error);
  if (!clip) {
    log::Error("render-clip: clip \"" + name + "\": expected " + error);
    return 1;
  }
  if (!WriteWav(*clip, path, error)) {
    log::Error("render-clip: " + error);
    return 1;
  }
  log::Info("render-clip: wrote " + name + " (" + std::to_string(clip->length()) + " s, " +
            std::to_string(clip->channels()) + " ch) to " + path);
  return 0;
}

}  // namespace engine::audio
