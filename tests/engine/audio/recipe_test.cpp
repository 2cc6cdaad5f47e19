/*
 * Checks the sounds that are synthesized from JSON recipes, both as finished clips and as errors.
 * Tests of the shipped recipes share one set of clips, built on first use by AllClips(), and
 * measure peak, offset, loop seam and repeatability on the samples. Tests of the synthesizer
 * itself hand small inline recipes to synth::Synthesize, which returns null and fills in an error
 * when it refuses one. The prewarm test goes through GetClip and the asset store instead, where
 * the identity of the shared clip matters.
 */
#include "engine/audio/synth/recipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/clip_library.h"
#include "engine/core/assets.h"

namespace engine::audio::testing {
namespace {

// Every recipe, made once for the whole suite.
const std::map<std::string, std::shared_ptr<AudioClip>>& AllClips() {
  // Built on the first call and deliberately kept as a pointer without a delete, so the clips stay
  // valid until the process ends.
  static const auto* clips = [] {
    auto* m = new std::map<std::string, std::shared_ptr<AudioClip>>();
    for (const std::string& name : RecipeNames()) {
      std::string error;
      (*m)[name] = MakeClip(name, error);
      // A recipe that fails leaves a null entry under its name, so a test must check the pointer
      // before using it.
      EXPECT_TRUE((*m)[name]) << error;
    }
    return m;
  }();
  return *clips;
}

std::vector<float> Channel(const AudioClip& clip, int c) {
  std::vector<float> out(static_cast<size_t>(clip.frames()));
  // Samples are interleaved: in a stereo clip, frame 3 of channel 1 is sample 3 * 2 + 1 = 7.
  for (int64_t i = 0; i < clip.frames(); ++i) out[i] = clip.sample(static_cast<size_t>(i * clip.channels() + c));
  return out;
}

TEST(Recipes, TheGameFindsEveryClipItPlays) {
  for (const char* name :
       {"MenuMusic", "RaceMusic", "IntroLoop", "GameLoop", "ButtonPress", "ButtonInvalid", "Pause",
        "Explosion", "MenuClick", "MenuBack", "PickupCredit", "PickupSlowmo", "PickupBoost",
        "EngineLoop", "SkidLoop", "TruckImpact"}) {
    SCOPED_TRACE(name);
    auto it = AllClips().find(name);
    // ASSERT leaves the test at once, so the at() calls below are reached only when the names
    // exist.
    ASSERT_NE(it, AllClips().end());
    ASSERT_TRUE(it->second);
    EXPECT_GT(it->second->length(), 0.05);
  }
  const auto& menu = *AllClips().at("MenuMusic");
  EXPECT_GE(menu.length(), 8.0);
  EXPECT_LE(menu.length(), 16.0);
  EXPECT_NE(AllClips().at("IntroLoop")->samples(), AllClips().at("GameLoop")->samples());
}

TEST(Recipes, EveryClipPeaksBelowFullScaleWithoutDcOffset) {
  for (const auto& [name, clip] : AllClips()) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(clip);
    float peak = 0;
    double sum = 0;
    for (float s : clip->samples()) {
      ASSERT_TRUE(std::isfinite(s));
      peak = std::max(peak, std::fabs(s));
      sum += s;
    }
    EXPECT_LT(peak, 0.99f);
    EXPECT_GT(peak, 0.25f);  // not silent either
    // The mean of the samples is the constant offset; one sound starting or stopping with an
    // offset would click.
    EXPECT_LT(std::fabs(sum / clip->samples().size()), 1e-3);
  }
}

TEST(Recipes, LoopsJoinWithoutAClick) {
  for (const char* name :
       {"MenuMusic", "RaceMusic", "IntroLoop", "GameLoop", "EngineLoop", "SkidLoop"}) {
    SCOPED_TRACE(name);
    const AudioClip& clip = *AllClips().at(name);
    for (int c = 0; c < clip.channels(); ++c) {
      std::vector<float> x = Channel(clip, c);
      std::vector<float> steps;
      for (size_t i = 1; i < x.size(); ++i) steps.push_back(std::fabs(x[i] - x[i - 1]));
      // Takes the step that 99.9% of the others do not exceed: of 100,000 steps, the one at index
      // 99,900 in sorted order. Using this instead of the maximum keeps a few sharp attacks from
      // loosening the limit. nth_element reorders steps, but x keeps its order for the seam
      // checks.
      auto nth = steps.begin() + static_cast<long>(steps.size() * 999 / 1000);
      std::nth_element(steps.begin(), nth, steps.end());
      const float typical = *nth;
      EXPECT_LE(std::fabs(x.front() - x.back()), typical);
      // The slope carries on too: no kink at the seam.
      const float bend = std::fabs((x[0] - x.back()) - (x.back() - x[x.size() - 2]));
      EXPECT_LE(bend, 2 * typical);
    }
  }
}

TEST(Recipes, AreDeterministic) {
  for (const char* name : {"EngineLoop", "SkidLoop", "Explosion", "IntroLoop"}) {
    SCOPED_TRACE(name);
    std::string error;
    auto again = MakeClip(name, error);
    ASSERT_TRUE(again) << error;
    // Sample for sample equality with the clip made earlier, so noise has to come out the same
    // whenever a recipe is made.
    EXPECT_EQ(again->samples(), AllClips().at(name)->samples());
  }
}

TEST(Recipes, BadRecipesNameTheKeyAtFault) {
  struct Case {
    const char* recipe;
    const char* mentions;
  };
  const Case cases[] = {
      {R"({"type": "noise"})", "T.json/type"},
      {R"({"type": "sfx", "volume": 2})", "unknown key \"volume\""},
      {R"({"type": "sfx", "length": "long", "layers": []})", "T.json/length"},
      {R"({"type": "sfx", "layers": [{"instrument": {"osc": "kazoo"}}]})",
       "layers/0/instrument/osc"},
      {R"({"type": "sfx", "layers": [{"instrument": "lead"}]})", "unknown instrument \"lead\""},
      {R"({"type": "sfx", "layers": [{"instrument": {"osc": "sine"}, "note": "H9"}]})",
       "layers/0/note"},
      {R"({"type": "sfx", "peak_db": 3, "layers": []})", "peak_db"},
      {R"({"type": "music", "bpm": 0, "tracks": []})", "bpm"},
      {R"({"type": "music", "chords": ["Qm"], "tracks": []})", "chords/0"},
      {R"({"type": "music", "instruments": {"k": {"osc": "kick"}},
           "tracks": [{"instrument": "k", "pattern": "x.z."}]})",
       "tracks/0/pattern"},
      {R"({"type": "music", "instruments": {"k": {"osc": "sine", "filter": {"type": "comb"}}},
           "tracks": []})",
       "instruments/k/filter/type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recipe);
    std::string error;
    EXPECT_EQ(synth::Synthesize("T", nlohmann::json::parse(c.recipe), error), nullptr);
    // Looks for a part of the message only, so the wording around the path or key may change.
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
}

TEST(Recipes, UnknownOrUnsafeNamesAreRefused) {
  for (const char* name : {"NoSuchClip", "../secret", ""}) {
    std::string error;
    EXPECT_EQ(MakeClip(name, error), nullptr);
    // The caller needs a reason along with the null, whichever way the name was refused.
    EXPECT_FALSE(error.empty());
  }
}

TEST(Recipes, PrewarmedClipsAreMadeOnceAndShared) {
  PrewarmClips({"MenuClick", "MenuBack", "ButtonPress"});
  auto first = GetClip("MenuBack");  // may wait for the prewarm thread making it
  // Lets the background work finish before identities are compared.
  WaitForPrewarm();
  ASSERT_TRUE(first);
  // Pointer equality: a second copy with the same samples would fail.
  EXPECT_EQ(GetClip("MenuBack"), first);
  std::string error;
  auto asset = Assets::Global().Get("clip", "MenuClick", error);
  EXPECT_EQ(std::static_pointer_cast<AudioClip>(asset), GetClip("MenuClick"));
}

TEST(Recipes, HeldNotesAndEchoesWrapAcrossTheLoopPoint) {
  // A long note starting near the end of a loop continues at its start.
  const char* recipe = R"({"type": "sfx", "length": 0.5, "loop": true, "lowcut": 0, "layers": [
      {"instrument": {"osc": "sine", "adsr": [0.001, 1, 1, 0.05]}, "freq": 440, "at": 0.4, "gate": 0.3}]})";
  std::string error;
  auto clip = synth::Synthesize("T", nlohmann::json::parse(recipe), error);
  ASSERT_TRUE(clip) << error;
  // The only note starts at 0.4 and is held for 0.3, to 0.7, so 0.2 of it lies past the length of
  // 0.5 and must land at the start. The first 4800 samples cover at most 0.1 s of that; without
  // the wrap they would be silent.
  float head = 0;
  for (int i = 0; i < 4800; ++i) head = std::max(head, std::fabs(clip->sample(static_cast<size_t>(i))));
  EXPECT_GT(head, 0.5f);
}

}  // namespace
}  // namespace engine::audio::testing
