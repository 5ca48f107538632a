#include "app/http_transfer.h"

namespace gs {

void THttpTransfer::Prepare(const std::string& url) { proxy_.Prepare(SplitUrl(url)); }

void THttpTransfer::Start(const TTransferStart& start) {
  client_.URL = start.url;
  client_.Range = start.range;
  client_.RcvdStream = start.stream;
  client_.OnHeaderEnd = [this, at_header_end = start.at_header_end] {
    if (at_header_end) at_header_end(client_.Answer());
  };
  client_.Start();
}

TTransferOutcome THttpTransfer::Finish() {
  const TTransferOutcome outcome = client_.Finish();
  // The stream and the try's settings are the fetcher's: let go of them.
  client_.RcvdStream = nullptr;
  client_.Range.reset();
  client_.OnHeaderEnd = nullptr;
  return outcome;
}

}  // namespace gs
