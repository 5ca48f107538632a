// The race of a host's addresses: their order and when each attempt starts
// and ends.
#include "httpcli/connect_race.h"

#include <gtest/gtest.h>

namespace gs {
namespace {

// IPv4 loopback addresses that differ only in their last byte.
TPeerAddress V4(uint8_t last) { return {TAddressFamily::kIPv4, {127, 0, 0, last}}; }
TPeerAddress V6(uint8_t last) {
  // An IPv6 address of zeros but its last byte, so the families never compare equal.
  TPeerAddress peer{TAddressFamily::kIPv6, {}};
  peer.bytes[15] = last;
  return peer;
}

TEST(AttemptOrder, InterleavesTheFamiliesIPv6First) {
  // Duplicates go (the second V4(1) is dropped), the families alternate from IPv6, and what the
  // longer family has left follows in its own order.
  EXPECT_EQ(AttemptOrder({V4(1), V4(2), V4(3), V6(1), V6(2), V4(1)}),
            (std::vector<TPeerAddress>{V6(1), V4(1), V6(2), V4(2), V4(3)}));
  EXPECT_EQ(AttemptOrder({V4(1)}), std::vector<TPeerAddress>{V4(1)});
  EXPECT_EQ(AttemptOrder({}), std::vector<TPeerAddress>{});
}

TEST(ConnectRace, StartsTheNextAttemptAfterTheDelayOrAtOnceWhenTheRunningOneFailed) {
  TConnectRace race(3);
  // The first attempt starts at once; the wake time, 250 ms later, is when the next may start.
  auto steps = race.Advance(1000);
  EXPECT_EQ(steps.start, std::vector<size_t>{0});
  EXPECT_EQ(steps.wake_at_ms, 1250);
  EXPECT_TRUE(race.Advance(1100).start.empty()) << "too early";
  steps = race.Advance(1250);
  EXPECT_EQ(steps.start, std::vector<size_t>{1});
  // The second fails while the first still runs: the third waits its turn.
  race.Failed(1);
  EXPECT_TRUE(race.Advance(1300).start.empty());
  EXPECT_EQ(race.Advance(1500).start, std::vector<size_t>{2});
  EXPECT_FALSE(race.Lost());
  race.Failed(0);
  race.Failed(2);
  // The race is lost only when every attempt has failed.
  EXPECT_TRUE(race.Lost());

  TConnectRace refused(2);
  refused.Advance(0);
  refused.Failed(0);
  // With no attempt running, the next starts at once instead of waiting out the delay.
  EXPECT_EQ(refused.Advance(5).start, std::vector<size_t>{1}) << "none running: the next goes at once";
}

TEST(ConnectRace, GivesUpEachAttemptAfterItsOwnLimit) {
  TConnectRace race(2);
  race.Advance(0);
  race.Advance(TConnectRace::kAttemptDelayMs);
  // The first attempt, started at 0, is given up at its own limit, while the second, started a
  // delay later, runs on.
  auto steps = race.Advance(TConnectRace::kAttemptTimeLimitMs);
  EXPECT_EQ(steps.give_up, std::vector<size_t>{0});
  EXPECT_EQ(steps.wake_at_ms, TConnectRace::kAttemptDelayMs + TConnectRace::kAttemptTimeLimitMs);
  EXPECT_FALSE(race.Lost());
  steps = race.Advance(TConnectRace::kAttemptDelayMs + TConnectRace::kAttemptTimeLimitMs);
  EXPECT_EQ(steps.give_up, std::vector<size_t>{1});
  EXPECT_TRUE(race.Lost());
  // Nothing left to start or give up: no wake time.
  EXPECT_EQ(steps.wake_at_ms, std::nullopt);
}

}  // namespace
}  // namespace gs
