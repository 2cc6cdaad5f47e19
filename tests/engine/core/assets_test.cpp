/*
 * Checks how long Assets holds on to what a loader made. The load counter tells a fresh load from
 * a cache hit, and weak pointers show whether an asset was freed without keeping it alive.
 */
#include "engine/core/assets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace engine {
namespace {

TEST(Assets, AKindKeptWhileUsedIsFreedByItsLastHolderAndLoadedAgain) {
  Assets assets;
  int loads = 0;
  auto loader = [&loads](std::string_view name, std::string&) -> std::shared_ptr<void> {
    ++loads;
    return std::make_shared<std::string>(name);
  };
  assets.AddKind("kept", loader);
  assets.AddKind("music", loader, Assets::Keep::kWhileUsed);
  std::string error;
  std::weak_ptr<void> kept = assets.Get("kept", "a", error);
  std::shared_ptr<void> held = assets.Get("music", "a", error);
  std::weak_ptr<void> music = held;
  EXPECT_EQ(assets.Get("music", "a", error), held);
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(assets.cached_count(), 2u);

  held.reset();
  EXPECT_FALSE(kept.expired());
  EXPECT_TRUE(music.expired());
  EXPECT_EQ(assets.cached_count(), 1u);
  ASSERT_TRUE(assets.Get("music", "a", error));
  EXPECT_EQ(loads, 3);
  // The asset under "kept" has no owner outside the cache, since only a weak pointer to it was
  // stored.
  assets.ReleaseUnused();
  EXPECT_TRUE(kept.expired());
}

}  // namespace
}  // namespace engine
