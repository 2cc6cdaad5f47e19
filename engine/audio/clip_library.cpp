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

#include <nlohmann/json.hpp>

#include "engine/audio/synth/recipe.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"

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

// Every clip made once per process: a second request for a clip being made (by the prewarm
// threads or another caller) waits for it instead of making it twice.
class ClipCache {
 public:
  static ClipCache& Global() {
    static ClipCache cache;
    return cache;
  }
  ~ClipCache() { Wait(); }

  Made Get(const std::string& name) {
    std::promise<Made> promise;
    std::shared_future<Made> future;
    bool mine = false;
    {
      std::lock_guard lock(mutex_);
      auto it = entries_.find(name);
      if (it == entries_.end()) {
        future = promise.get_future().share();
        entries_.emplace(name, future);
        mine = true;
      } else {
        future = it->second;
      }
    }
    if (mine) {
      Made made;
      made.clip = MakeClip(name, made.error);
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
        for (size_t i; !cancel_ && (i = next->fetch_add(1)) < shared->size();) Get((*shared)[i]);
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
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_future<Made>> entries_;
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

std::shared_ptr<AudioClip> MakeClip(const std::string& name, std::string& error) {
  if (!SafeName(name)) {
    error = "a clip name of letters, digits, '_' or '-' (\"" + name + "\" is not)";
    return nullptr;
  }
  const std::string path = RecipeDir() + "/" + name + ".json";
  std::ifstream in(path);
  if (!in) {
    error = "a known clip (no recipe " + path + ")";
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json recipe = nlohmann::json::parse(text.str(), nullptr, false, true);
  if (recipe.is_discarded()) {
    error = path + ": not valid JSON";
    return nullptr;
  }
  std::shared_ptr<AudioClip> clip = synth::Synthesize(name, recipe, error);
  if (!clip) error = RecipeDir() + "/" + error;
  return clip;
}

void RegisterClipAssets() {
  if (Assets::Global().HasKind(AudioClip::kAssetKind)) return;
  Assets::Global().AddKind(std::string(AudioClip::kAssetKind),
                           [](std::string_view name, std::string& error) -> std::shared_ptr<void> {
                             Made made = ClipCache::Global().Get(std::string(name));
                             if (!made.clip) error = made.error;
                             return made.clip;
                           });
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
  if (names.empty()) names = RecipeNames();
  const int threads =
      static_cast<int>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1u, 4u));
  ClipCache::Global().Prewarm(std::move(names), threads);
}

void WaitForPrewarm() {
  ClipCache::Global().Wait();
}

void StopPrewarm() { ClipCache::Global().Stop(); }

bool WriteWav(const AudioClip& clip, const std::string& path, std::string& error) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return error = "cannot write " + path, false;
  const uint32_t channels = static_cast<uint32_t>(clip.channels());
  const uint32_t data_bytes = static_cast<uint32_t>(clip.samples().size() * 2);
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
  for (size_t i = 0; i < clip.samples().size(); ++i) {
    const float c = std::clamp(clip.samples()[i], -1.0f, 1.0f);
    const auto v = static_cast<uint16_t>(static_cast<int16_t>(std::lrint(c * 32767.0f)));
    data[2 * i] = static_cast<char>(v & 0xff);
    data[2 * i + 1] = static_cast<char>(v >> 8);
  }
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!out) return error = "cannot write " + path, false;
  return true;
}

int RenderClipToWav(const std::string& name, const std::string& path) {
  std::string error;
  std::shared_ptr<AudioClip> clip = MakeClip(name, error);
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
