/*
 * Checks how TReadSize picks the size of the next read from what earlier reads returned. It starts
 * at kSmallest, doubles after a read that filled the size asked, shrinks after short reads, and
 * stays between kSmallest and kLargest.
 */
#include "httpcli/read_size.h"

#include <gtest/gtest.h>

#include <vector>

namespace gs {
namespace {

TEST(ReadSizeTest, FollowsWhatTheReadsGive) {
  constexpr size_t kSmallest = TReadSize::kSmallest;
  struct Case {
    const char* name;
    std::vector<size_t> got;  // the reads' results, in turn
    size_t next;
  } cases[] = {
      {"a fresh connection reads little", {}, kSmallest},
      {"small answers keep the reads small", {66'000, 66'000, 1'000}, kSmallest},
      {"full reads double", {kSmallest, 2 * kSmallest}, 4 * kSmallest},
      {"a read that is not full keeps the size", {kSmallest, kSmallest}, 2 * kSmallest},
      {"never above the largest", std::vector<size_t>(20, TReadSize::kLargest), TReadSize::kLargest},
      {"a streaming body grows, its small end halves", {kSmallest, 2 * kSmallest, 4 * kSmallest, 1'000},
       4 * kSmallest},
      {"never below the smallest", {0, 0, 0}, kSmallest},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TReadSize size;
    for (size_t got : c.got) size.Received(got);
    EXPECT_EQ(size.Next(), c.next);
  }
}

TEST(ReadSizeTest, HalvesStepByStepBackToTheSmallest) {
  TReadSize size;
  while (size.Next() < TReadSize::kLargest) size.Received(size.Next());
  int halvings = 0;
  while (size.Next() > TReadSize::kSmallest) {
    // Ten bytes is short for any size, so each step halves it.
    size.Received(10);
    ++halvings;
  }
  EXPECT_EQ(halvings, 5);  // 8 MiB back to 256 KiB
}

}  // namespace
}  // namespace gs
