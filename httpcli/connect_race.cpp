/*
 * Orders resolved addresses and paces connection attempts over them. AttemptOrder alternates IPv6
 * and IPv4 addresses. TConnectRace::Advance, called with the current time, times out attempts,
 * starts the next one and says when to call again. Failed ends an attempt early, and Lost holds
 * once every attempt has been started and none still runs.
 */
#include "httpcli/connect_race.h"

#include <algorithm>

namespace gs {

std::vector<TPeerAddress> AttemptOrder(const std::vector<TPeerAddress>& resolved) {
  std::vector<TPeerAddress> v6;
  std::vector<TPeerAddress> v4;
  for (const TPeerAddress& address : resolved) {
    std::vector<TPeerAddress>& family = address.family == TAddressFamily::kIPv6 ? v6 : v4;
    // Duplicates within a family are dropped, and the first is kept.
    if (std::find(family.begin(), family.end(), address) == family.end()) family.push_back(address);
  }
  std::vector<TPeerAddress> order;
  // The order interleaves, starting with IPv6: v6 a, b and v4 c give a, c, b.
  for (size_t i = 0; i < std::max(v6.size(), v4.size()); ++i) {
    if (i < v6.size()) order.push_back(v6[i]);
    if (i < v4.size()) order.push_back(v4[i]);
  }
  return order;
}

size_t TConnectRace::Running() const { return static_cast<size_t>(std::count(states_.begin(), states_.end(), TState::kRunning)); }

TConnectRace::TSteps TConnectRace::Advance(int64_t now_ms) {
  TSteps steps;
  for (size_t i = 0; i < states_.size(); ++i) {
    // Timeouts are handled first, so a timed-out attempt no longer counts as running when the next
    // start is decided.
    if (states_[i] == TState::kRunning && now_ms - started_at_[i] >= kAttemptTimeLimitMs) {
      states_[i] = TState::kFailed;
      steps.give_up.push_back(i);
    }
  }
  // At most one attempt starts per call: at once when none runs, otherwise only kAttemptDelayMs
  // after the last start.
  if (next_ < states_.size() && (Running() == 0 || now_ms - last_start_ms_ >= kAttemptDelayMs)) {
    states_[next_] = TState::kRunning;
    started_at_[next_] = last_start_ms_ = now_ms;
    steps.start.push_back(next_++);
  }
  for (size_t i = 0; i < states_.size(); ++i) {
    if (states_[i] != TState::kRunning) continue;
    const int64_t limit = started_at_[i] + kAttemptTimeLimitMs;
    // wake_at_ms becomes the earliest time limit of any running attempt, lowered below to the next
    // start time when one is due.
    steps.wake_at_ms = steps.wake_at_ms ? std::min(*steps.wake_at_ms, limit) : limit;
  }
  if (next_ < states_.size() && Running() > 0) {
    const int64_t next_start = last_start_ms_ + kAttemptDelayMs;
    steps.wake_at_ms = steps.wake_at_ms ? std::min(*steps.wake_at_ms, next_start) : next_start;
  }
  return steps;
}

void TConnectRace::Failed(size_t attempt) {
  // Unknown or already ended attempts are ignored, so a failure reported after a timeout changes
  // nothing.
  if (attempt < states_.size() && states_[attempt] == TState::kRunning) states_[attempt] = TState::kFailed;
}

bool TConnectRace::Lost() const { return next_ == states_.size() && Running() == 0; }

}  // namespace gs
