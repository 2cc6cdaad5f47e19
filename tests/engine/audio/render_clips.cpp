// render_clips OUTDIR [NAME...]: writes every clip (or the named ones) as OUTDIR/NAME.wav and
// prints how long each took to make; a tool for listening to and measuring the recipes.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio/clip_library.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: render_clips OUTDIR [NAME...]\n");
    return 2;
  }
  std::vector<std::string> names(argv + 2, argv + argc);
  if (names.empty()) names = engine::audio::RecipeNames();
  int failures = 0;
  for (const std::string& name : names) {
    auto t0 = std::chrono::steady_clock::now();
    std::string error;
    auto clip = engine::audio::MakeClip(name, error);
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!clip) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
      ++failures;
      continue;
    }
    if (!engine::audio::WriteWav(*clip, std::string(argv[1]) + "/" + name + ".wav", error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      ++failures;
      continue;
    }
    std::printf("%-14s %6.2f s  %d ch  %7.2f ms\n", name.c_str(), clip->length(), clip->channels(),
                ms);
  }
  return failures ? 1 : 0;
}
