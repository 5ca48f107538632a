// Whether a body fits the free space of the work folder's volume, asked at
// its header, before a byte of it is written: a download that cannot fit
// fails at once, the old file kept, instead of filling the disk first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "httpcli/response_parser.h"
#include "update_info/content_check_stream.h"

namespace gs {

// The bytes the answer's body will add to the file, when they are known: its
// Content-Length or, without one, the size the line's exact check gives
// less the bytes kept before the body; never more than the check lets in.
// nullopt when neither tells.
std::optional<int64_t> BytesToCome(const TResponseParser& answer, const TBodyCheck* check, int64_t kept);

// The reason the label shows when needed bytes do not fit the free ones,
// naming both: 「空き容量が足りません (必要 N バイト、空き M バイト)」; nullopt when
// they fit.
std::optional<std::wstring> NoRoomReason(int64_t needed, uint64_t free);

}  // namespace gs
