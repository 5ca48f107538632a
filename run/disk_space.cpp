/*
 * BytesToCome estimates from the answer's header and the line's check how many bytes a body will
 * add, and NoRoomReason turns a shortfall against free space into the label's text.
 */
#include "run/disk_space.h"

#include <algorithm>

#include "core/text.h"

namespace gs {

// For example, with no Content-Length, an expected size of 1000 and 300 bytes kept, 700 are to
// come; with max_size 500 that is cut to 200.
std::optional<int64_t> BytesToCome(const TResponseParser& answer, const TBodyCheck* check, int64_t kept) {
  std::optional<int64_t> coming;
  if (answer.Framing() == TBodyFraming::kContentLength) {
    coming = answer.ContentLength();
  } else if (check && check->expected) {
    coming = std::max<int64_t>(0, static_cast<int64_t>(check->expected->size) - kept);
  }
  // A body past the check's limit stops there as it arrives.
  if (coming && check) coming = std::min(*coming, std::max<int64_t>(0, static_cast<int64_t>(check->max_size) - kept));
  return coming;
}

std::optional<std::wstring> NoRoomReason(int64_t needed, uint64_t free) {
  if (needed <= 0 || static_cast<uint64_t>(needed) <= free) return std::nullopt;
  // Free space above INT64_MAX is shown as INT64_MAX, since DecimalText takes an int64_t. A needed
  // count of zero or less is never refused.
  return L"空き容量が足りません (必要 " + DecimalText(needed) + L" バイト、空き " +
         DecimalText(static_cast<int64_t>(std::min<uint64_t>(free, INT64_MAX))) + L" バイト)";
}

}  // namespace gs
