// Audio benchmarks: mixing one 10 ms device block with 32 playing sources (the audio
// callback's work; goal < 0.3 ms), and making every clip from its recipe (start-up cost),
// serially and spread over the prewarm's four threads; then the same through the on-disk
// clip cache, cold (empty folder: synthesis plus writing the files) and warm (reading them).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/clip_library.h"
#include "engine/audio/mixer.h"

namespace {

using engine::audio::AudioClip;
using engine::audio::kSampleRate;
using engine::audio::Mixer;

// Builds a quiet sine clip with interleaved samples. The integer division i / channels turns a
// sample index into a frame index, so the channels of one frame get the same value: in stereo,
// samples 6 and 7 both belong to frame 3.
std::shared_ptr<AudioClip> Tone(int channels, double seconds, double hz) {
  const size_t frames = static_cast<size_t>(seconds * kSampleRate);
  std::vector<float> s(frames * channels);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = 0.1f * static_cast<float>(std::sin(2.0 * M_PI * hz * (i / channels) / kSampleRate));
  return std::make_shared<AudioClip>("tone", channels, std::move(s));
}

// Four clips, mono and stereo and of different lengths, are shared by 32 voices, eight voices to a
// clip. The voices loop, so the load stays the same however many blocks the benchmark asks for;
// without that the half-second tone would soon fall silent.
void BM_MixBlock32Sources(benchmark::State& state) {
  Mixer mixer;
  std::vector<std::shared_ptr<AudioClip>> clips = {Tone(1, 1.0, 110), Tone(2, 8.0, 220),
                                                   Tone(1, 0.5, 440), Tone(2, 2.0, 330)};
  for (int i = 0; i < 32; ++i) {
    // Every voice resamples (pitch != 1), as engine loops and skids do.
    mixer.Play(clips[i % clips.size()], {.volume = 0.5f, .pitch = 0.7f + 0.05f * i, .loop = true});
  }
  // Two floats per frame: the output is stereo, 960 floats for 480 frames.
  std::vector<float> out(2 * 480);
  for (auto _ : state) {
    mixer.Render(out.data(), 480);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel("480 frames, 32 voices");
}
BENCHMARK(BM_MixBlock32Sources)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_SynthesiseEveryClip(benchmark::State& state) {
  // The names are fetched outside the timed loop, so only the making of clips is measured.
  const std::vector<std::string> names = engine::audio::RecipeNames();
  for (auto _ : state) {
    for (const std::string& name : names) {
      std::string error;
      auto clip = engine::audio::MakeClip(name, error);
      if (!clip) state.SkipWithError(error.c_str());
      benchmark::DoNotOptimize(clip);
    }
  }
  state.SetLabel(std::to_string(names.size()) + " clips, one thread");
}
BENCHMARK(BM_SynthesiseEveryClip)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// Four workers draw indices from one shared counter instead of taking fixed quarters, so a thread
// that gets short clips goes on to take more. Starting and joining the threads happens inside the
// timed loop and counts towards the result.
void BM_SynthesiseEveryClipOnFourThreads(benchmark::State& state) {
  const std::vector<std::string> names = engine::audio::RecipeNames();
  for (auto _ : state) {
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&] {
        // fetch_add hands each index to exactly one thread; a worker stops when its index reaches
        // names.size(), so the counter ends four past it.
        for (size_t i; (i = next.fetch_add(1)) < names.size();) {
          std::string error;
          benchmark::DoNotOptimize(engine::audio::MakeClip(names[i], error));
        }
      });
    // The join must come before the iteration ends, because the workers hold references to next,
    // which lives only for that iteration.
    for (std::thread& t : threads) t.join();
  }
  state.SetLabel(std::to_string(names.size()) + " clips, as PrewarmClips does");
}
// Wall time is the figure that matters here: the benchmark's own thread mostly waits in join, so
// its CPU time would leave out the workers.
BENCHMARK(BM_SynthesiseEveryClipOnFourThreads)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

void BM_MenuClick(benchmark::State& state) {
  for (auto _ : state) {
    std::string error;
    benchmark::DoNotOptimize(engine::audio::MakeClip("MenuClick", error));
  }
}
BENCHMARK(BM_MenuClick)->Unit(benchmark::kMicrosecond);

// Points the clip cache at a private folder for one benchmark, emptied on entry and exit.
class BenchCacheDir {
 public:
  // The process id in the folder name keeps two runs at the same time apart. An object of this
  // class has to exist before the first LoadClip of a benchmark.
  BenchCacheDir()
      : dir_(std::filesystem::temp_directory_path() /
             ("audio_bench_clips_" + std::to_string(::getpid()))) {
    Clear();
    ::setenv("TRUCKRACE_CLIP_CACHE", dir_.c_str(), 1);
  }
  ~BenchCacheDir() {
    ::unsetenv("TRUCKRACE_CLIP_CACHE");
    Clear();
  }
  void Clear() {
    std::error_code ec;
    // The folder itself is removed, not just its files. The error_code form does not throw for a
    // filesystem error, which matters because the destructor calls this too.
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::filesystem::path dir_;
};

// Loads the named clips once and checks that each came from where the caller expects: warm means
// from the cache, otherwise freshly made. A mismatch marks the benchmark as failed, so a cold
// figure cannot quietly include cache hits.
void LoadEvery(benchmark::State& state, const std::vector<std::string>& names, bool warm) {
  for (const std::string& name : names) {
    std::string error;
    bool from_cache = false;
    auto clip = engine::audio::LoadClip(name, error, &from_cache);
    if (!clip) state.SkipWithError(error.c_str());
    if (from_cache != warm) state.SkipWithError(("unexpected cache state: " + name).c_str());
    benchmark::DoNotOptimize(clip);
  }
}

void BM_LoadEveryClipCold(benchmark::State& state) {
  const std::vector<std::string> names = engine::audio::RecipeNames();
  BenchCacheDir cache;
  for (auto _ : state) {
    // Each pass fills the cache, so it is emptied again before the next one, with the clock
    // stopped to keep the deletion out of the figure.
    state.PauseTiming();
    cache.Clear();
    state.ResumeTiming();
    LoadEvery(state, names, false);
  }
  state.SetLabel(std::to_string(names.size()) + " clips, empty cache, one thread");
}
BENCHMARK(BM_LoadEveryClipCold)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

void BM_LoadEveryClipWarm(benchmark::State& state) {
  const std::vector<std::string> names = engine::audio::RecipeNames();
  BenchCacheDir cache;
  // This untimed pass fills the cache, hence the false; the timed passes then expect a hit for
  // every name.
  LoadEvery(state, names, false);
  for (auto _ : state) LoadEvery(state, names, true);
  state.SetLabel(std::to_string(names.size()) + " clips, filled cache, one thread");
}
BENCHMARK(BM_LoadEveryClipWarm)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

void BM_LoadMenuMusicWarm(benchmark::State& state) {
  BenchCacheDir cache;
  // The same fill-then-read pattern as above, for a single clip.
  LoadEvery(state, {"MenuMusic"}, false);
  for (auto _ : state) LoadEvery(state, {"MenuMusic"}, true);
  state.SetLabel("what the first menu load waits for");
}
BENCHMARK(BM_LoadMenuMusicWarm)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

}  // namespace
