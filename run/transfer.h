// One transfer of a URL into a receive stream, as the fetcher drives it:
// started, waited for through the run's one wait, maybe aborted, and ended
// with its outcome. The window program runs it on its HTTP client; the
// tests script it. Several run side by side, each on its own connection
// (run/transfer_pool.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/receive_stream.h"
#include "httpcli/byte_ranges.h"
#include "httpcli/response_parser.h"
#include "httpcli/transfer_outcome.h"

namespace gs {

struct TTransferStart {
  std::string url;
  // The bytes to ask for when kept bytes are continued.
  std::optional<TRangeRequest> range;
  // Where the bodies go; it outlives the transfer.
  TReceiveStream* stream = nullptr;
  // Called at the end of each answer's header, before its body.
  std::function<void(const TResponseParser& answer)> at_header_end;
  // Called for each header line taken in, and after each block of body
  // stored with the count received so far; either may be empty.
  std::function<void()> on_header_line;
  std::function<void(int64_t received)> on_body_data;
};

class TTransfer {
 public:
  virtual ~TTransfer() = default;
  // Before the transfer: works out the way to url's server (its proxy),
  // the run's wait live meanwhile.
  virtual void Prepare(const std::string& url) = 0;
  // Starts the GET; its events come while the run waits.
  virtual void Start(const TTransferStart& start) = 0;
  // True once the transfer has ended.
  virtual bool Ended() const = 0;
  // Ends a running transfer at once as aborted, also from the header-end
  // callback; outside one, drops a connection kept alive.
  virtual void Abort() = 0;
  // Once it has ended: how, and the transfer is over.
  virtual TTransferOutcome Finish() = 0;
};

}  // namespace gs
