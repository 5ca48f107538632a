#include "core/unique_handle.h"

#include <gtest/gtest.h>

#include <vector>

namespace gs {
namespace {

// Handles are small numbers; 0 is empty. Every handle given back is recorded.
std::vector<int> released;

struct TCountingTraits {
  using Handle = int;
  static Handle Empty() { return 0; }
  static bool Holds(Handle handle) { return handle != 0; }
  static void Release(Handle handle) { released.push_back(handle); }
};
using TOwned = TUniqueHandle<TCountingTraits>;

class UniqueHandleTest : public testing::Test {
 protected:
  void SetUp() override { released.clear(); }
};

TEST_F(UniqueHandleTest, GivesBackEachHandleOnceWhateverPathItTakes) {
  {
    TOwned empty;
    EXPECT_FALSE(empty.Valid());
    TOwned first(1);
    TOwned second(2);
    EXPECT_TRUE(first.Valid());
    first.Reset(3);  // 1 goes now
    TOwned moved(std::move(second));
    EXPECT_FALSE(second.Valid());
    EXPECT_EQ(moved.Get(), 2);
    moved = std::move(first);  // 2 goes now; 3 moves on
    EXPECT_EQ(moved.Get(), 3);
    EXPECT_EQ(released, (std::vector<int>{1, 2}));
  }
  EXPECT_EQ(released, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace gs
