// Connecting to a host that has several addresses, as RFC 8305 ("Happy
// Eyeballs") asks: the addresses tried with the families interleaved, IPv6
// first; a new attempt 250 ms after the previous one started while none has
// connected, or at once when every running one failed; each attempt given
// up after its own time limit; the first to connect wins. The race only
// decides; the socket link carries it out and tells it what happened.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace gs {

enum class TAddressFamily { kIPv4, kIPv6 };

struct TPeerAddress {
  TAddressFamily family = TAddressFamily::kIPv4;
  // The address in network byte order: 4 bytes for IPv4, 16 for IPv6.
  std::array<uint8_t, 16> bytes{};
  uint32_t scope_id = 0;  // of a link-local IPv6 address

  bool operator==(const TPeerAddress&) const = default;
};

// The order in which to try what the resolver answered: IPv6 and IPv4
// alternating, IPv6 first, each family in the resolver's order; an address
// given twice is tried once.
std::vector<TPeerAddress> AttemptOrder(const std::vector<TPeerAddress>& resolved);

class TConnectRace {
 public:
  static constexpr int64_t kAttemptDelayMs = 250;
  // Long enough for a distant server, short against the system's own
  // limit of about 21 s for an address that never answers.
  static constexpr int64_t kAttemptTimeLimitMs = 10'000;

  // What to do now: attempts to start and attempts to give up (each as
  // failed with a time-out), in the order of the addresses, and when to
  // ask again at the latest.
  struct TSteps {
    std::vector<size_t> start;
    std::vector<size_t> give_up;
    std::optional<int64_t> wake_at_ms;
  };

  // A race over attempts addresses, none started yet.
  explicit TConnectRace(size_t attempts) : states_(attempts, TState::kWaiting), started_at_(attempts, 0) {}

  TSteps Advance(int64_t now_ms);
  // An attempt failed; Advance then starts the next one at once.
  void Failed(size_t attempt);
  // Every attempt has failed or been given up: the connection fails.
  bool Lost() const;

 private:
  enum class TState { kWaiting, kRunning, kFailed };
  size_t Running() const;

  std::vector<TState> states_;
  std::vector<int64_t> started_at_;
  size_t next_ = 0;
  int64_t last_start_ms_ = 0;
};

}  // namespace gs
