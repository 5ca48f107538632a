// When a control that shows its changes in batches shows the next batch.
// Showing a batch costs the window's thread a time that depends on the
// system: well under a millisecond on Windows, tens of milliseconds for an
// edit box under Wine, where each insertion redraws the box's scroll bars,
// each redraw making dozens of round trips to the Wine server. Every
// transfer waits while a batch is shown: a fixed delay between batches let
// that cost take a third of the thread while files arrived quickly, and a
// tenth still cost a fifth of a site's time over a 20 ms round trip. The
// delay therefore grows with the cost of the last batch, so that showing
// takes at most one part in kCostShare of the thread; it never falls below
// the base delay, and never exceeds kLongestDelayMs, so a change waits at
// most that long to be seen.
#pragma once

#include <cstdint>

namespace gs {

class TShowPacing {
 public:
  static constexpr uint32_t kCostShare = 25;
  static constexpr uint32_t kLongestDelayMs = 1000;

  explicit TShowPacing(uint32_t base_delay_ms) : base_delay_ms_(base_delay_ms) {}

  // How long a batch took to show, in milliseconds.
  void Shown(uint64_t cost_ms) { last_cost_ms_ = cost_ms; }
  // How long the next batch waits after the last one was shown.
  uint32_t DelayMs() const;

 private:
  uint32_t base_delay_ms_;
  uint64_t last_cost_ms_ = 0;
};

}  // namespace gs
