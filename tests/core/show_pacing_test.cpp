/*
 * Checks TShowPacing, built with a base delay in ms. Shown takes the cost of the last batch shown,
 * and DelayMs gives the wait before the next one. The cases show that the delay stays at the base
 * for cheap batches, grows with the cost (30 ms gives 720), never exceeds 1000, and lets a base
 * above that stand. Only the last Shown counts.
 */
#include "core/show_pacing.h"

#include <gtest/gtest.h>

namespace gs {
namespace {

TEST(ShowPacingTest, WaitsLongEnoughThatShowingTakesAtMostItsShareOfTheThread) {
  struct Case {
    const char* name;
    uint64_t last_cost_ms;
    uint32_t delay_ms;
  } cases[] = {
      {"nothing shown yet", 0, 100},
      {"cheap batches keep the base delay", 2, 100},
      {"a cost just below the base delay's share", 4, 100},
      {"a dear batch: shown for 30 ms, free for 720", 30, 720},
      {"a very dear batch waits at most a second", 500, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new pacing object for each case, so no earlier cost is carried over.
    TShowPacing pacing(100);
    pacing.Shown(c.last_cost_ms);
    EXPECT_EQ(pacing.DelayMs(), c.delay_ms);
  }
}

TEST(ShowPacingTest, FollowsTheLastBatchOnly) {
  TShowPacing pacing(100);
  pacing.Shown(30);
  EXPECT_EQ(pacing.DelayMs(), 720u);
  pacing.Shown(2);
  EXPECT_EQ(pacing.DelayMs(), 100u);
}

TEST(ShowPacingTest, ABaseDelayAboveTheLongestStands) {
  TShowPacing pacing(1500);
  pacing.Shown(1000);
  EXPECT_EQ(pacing.DelayMs(), 1500u);
}

}  // namespace
}  // namespace gs
