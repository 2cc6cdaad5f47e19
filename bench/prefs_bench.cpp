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

// The cost the main thread pays for a burst of changes (a settings screen being applied)
// followed by the synchronous commit done at a scene load.
void BM_PrefStore_ThousandSetsThenFlush(benchmark::State& state) {
  engine::log::SetStderrEnabled(false);
  char dir_template[] = "/tmp/prefs_bench.XXXXXX";
  if (!mkdtemp(dir_template)) {
    state.SkipWithError("cannot create a temporary directory");
    return;
  }
  const std::string dir = dir_template;
  {
    engine::PrefStore store(dir + "/prefs.db");
    std::vector<std::string> keys;
    for (int i = 0; i < 1000; ++i) keys.push_back("bench/key" + std::to_string(i));

    int32_t round = 0;
    if (!store.IsPersistent()) state.SkipWithError("cannot open the store");
    for (auto _ : state) {
      ++round;  // new values every iteration, so no set is skipped as unchanged
      for (int i = 0; i < 1000; ++i) {
        switch (i % 3) {
          case 0: store.SetInt(keys[i], round * 1000 + i); break;
          case 1: store.SetFloat(keys[i], static_cast<float>(round) + 0.5f); break;
          default: store.SetString(keys[i], "value " + std::to_string(round)); break;
        }
      }
      if (!store.Flush()) {
        state.SkipWithError("flush failed");
        break;
      }
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_PrefStore_ThousandSetsThenFlush)->Unit(benchmark::kMillisecond);

}  // namespace
