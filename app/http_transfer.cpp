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
  client_.OnHeaderData = start.on_header_line;
  client_.OnDocData = [this, on_body_data = start.on_body_data](const char*, int) {
    if (on_body_data) on_body_data(client_.RcvdCount());
  };
  client_.Start();
}

TTransferOutcome THttpTransfer::Finish() {
  const TTransferOutcome outcome = client_.Finish();
  // The stream and the try's settings are the fetcher's: let go of them.
  client_.RcvdStream = nullptr;
  client_.Range.reset();
  client_.OnHeaderEnd = nullptr;
  client_.OnHeaderData = nullptr;
  client_.OnDocData = nullptr;
  return outcome;
}

namespace {

// The window's own transfer, lent to the pool, which does not own it.
class TLentTransfer : public TTransfer {
 public:
  explicit TLentTransfer(TTransfer& transfer) : transfer_(transfer) {}
  void Prepare(const std::string& url) override { transfer_.Prepare(url); }
  void Start(const TTransferStart& start) override { transfer_.Start(start); }
  bool Ended() const override { return transfer_.Ended(); }
  void Abort() override { transfer_.Abort(); }
  TTransferOutcome Finish() override { return transfer_.Finish(); }

 private:
  TTransfer& transfer_;
};

// A client of its own and the transfer on it, made before the lent
// transfer that forwards to them.
struct TClientAndTransfer {
  TClientAndTransfer(TWorkWait& wait, TProxyPolicy& proxy) : client(wait), transfer(client, proxy) {
    client.ProxyFor = [&proxy](const TUrlParts& url) { return proxy.ProxyFor(url); };
  }
  THttpCli client;
  THttpTransfer transfer;
};

class TOwnTransfer : private TClientAndTransfer, public TLentTransfer {
 public:
  TOwnTransfer(TWorkWait& wait, TProxyPolicy& proxy)
      : TClientAndTransfer(wait, proxy), TLentTransfer(TClientAndTransfer::transfer) {}
};

}  // namespace

std::unique_ptr<TTransfer> THttpTransferMaker::Make() {
  if (!first_lent_) {
    first_lent_ = true;
    return std::make_unique<TLentTransfer>(first_);
  }
  return std::make_unique<TOwnTransfer>(wait_, proxy_);
}

}  // namespace gs
