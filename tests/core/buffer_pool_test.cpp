/*
 * Checks TBufferPool, which keeps given buffers for reuse. Give stores a buffer emptied but with
 * its storage, and Take hands it back only once, the same data pointer included. Take on an empty
 * pool yields a vector with no capacity. With a limit of 2, five given buffers leave exactly two
 * to take, and an empty vector given afterwards does not add a third.
 */
#include "core/buffer_pool.h"

#include <gtest/gtest.h>

namespace gs {
namespace {

std::vector<char> BufferOf(size_t capacity) {
  std::vector<char> buffer;
  buffer.reserve(capacity);
  buffer.push_back('x');
  return buffer;
}

TEST(BufferPoolTest, GivesBackWhatWasGivenEmptyWithItsCapacity) {
  TBufferPool pool(2);
  EXPECT_EQ(pool.Take().capacity(), 0u);  // nothing kept yet
  std::vector<char> given = BufferOf(1 << 20);
  const char* storage = given.data();
  pool.Give(std::move(given));
  std::vector<char> taken = pool.Take();
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(taken.data(), storage);
  EXPECT_EQ(pool.Take().capacity(), 0u);  // taken once only
}

TEST(BufferPoolTest, KeepsAtMostItsLimit) {
  TBufferPool pool(2);
  for (int i = 0; i < 5; ++i) pool.Give(BufferOf(4096));
  pool.Give(std::vector<char>());  // nothing worth keeping
  EXPECT_GE(pool.Take().capacity(), 4096u);
  EXPECT_GE(pool.Take().capacity(), 4096u);
  EXPECT_EQ(pool.Take().capacity(), 0u);
}

}  // namespace
}  // namespace gs
