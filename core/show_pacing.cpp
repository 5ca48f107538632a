#include "core/show_pacing.h"

#include <algorithm>

namespace gs {

uint32_t TShowPacing::DelayMs() const {
  // The batch itself takes its cost again: the thread is free for the rest.
  const uint64_t for_share = last_cost_ms_ * (kCostShare - 1);
  const uint64_t delay = std::max<uint64_t>(base_delay_ms_, for_share);
  return static_cast<uint32_t>(std::min<uint64_t>(delay, std::max(base_delay_ms_, kLongestDelayMs)));
}

}  // namespace gs
