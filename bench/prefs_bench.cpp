// The store's flush: what the main thread pays at a scene load, focus loss or exit.
//
// Both cases commit on the real file system of /tmp (or $PREFS_BENCH_DIR), so the figures
// include the sync a flush makes to survive a power cut. Goal: a flush under 5 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"

namespace {

// A temporary directory for one benchmark, removed with it.
class BenchDir {
 public:
  BenchDir() {
    const char* base = std::getenv("PREFS_BENCH_DIR");
    std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/prefs_bench.XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) path_ = buffer.data();
  }
  ~BenchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Sets `count` keys to new values (ints, floats and strings in turn), then flushes; the
// iteration time is the main thread's cost of the burst and the synchronous commit.
void SetsThenFlush(benchmark::State& state, int count) {
  engine::log::SetStderrEnabled(false);
  BenchDir dir;
  if (dir.path().empty()) {
    state.SkipWithError("cannot create a temporary directory");
    return;
  }
  engine::PrefStore store(dir.path() + "/prefs.db");
  if (!store.IsPersistent()) {
    state.SkipWithError("cannot open the store");
    return;
  }
  std::vector<std::string> keys;
  for (int i = 0; i < count; ++i) keys.push_back("bench/key" + std::to_string(i));
  int32_t round = 0;
  for (auto _ : state) {
    ++round;  // new values every iteration, so no set is skipped as unchanged
    for (int i = 0; i < count; ++i) {
      switch (i % 3) {
        case 0:
          store.SetInt(keys[i], round * 1000 + i);
          break;
        case 1:
          store.SetFloat(keys[i], static_cast<float>(round) + 0.5f);
          break;
        default:
          store.SetString(keys[i], "value " + std::to_string(round));
          break;
      }
    }
    if (!store.Flush()) {
      state.SkipWithError("flush failed");
      break;
    }
  }
}

// A race result: the dozen keys written when a race ends, flushed at the scene switch.
void BM_PrefStore_RaceResultThenFlush(benchmark::State& state) {
  SetsThenFlush(state, 12);
}
BENCHMARK(BM_PrefStore_RaceResultThenFlush)->Unit(benchmark::kMillisecond);

// A burst of a thousand changes (a whole career seeded at once) and its flush.
void BM_PrefStore_ThousandSetsThenFlush(benchmark::State& state) {
  SetsThenFlush(state, 1000);
}
BENCHMARK(BM_PrefStore_ThousandSetsThenFlush)->Unit(benchmark::kMillisecond);

}  // namespace
