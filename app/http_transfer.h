// The fetcher's transfer on one HTTP client of the window: the proxy of each
// server from the proxy policy, the range, the receive stream and the
// events set for each transfer and let go at its end; and the maker of the
// pool's transfers, each on a client of its own with its own connection
// chain, the window's own client the first. Windows only.
#pragma once

#include <memory>

#include "digest/work_wait.h"
#include "run/proxy_policy.h"
#include "run/transfer.h"
#include "run/transfer_pool.h"
#include "win32/sockets/http_cli.h"

namespace gs {

class THttpTransfer : public TTransfer {
 public:
  THttpTransfer(THttpCli& client, TProxyPolicy& proxy) : client_(client), proxy_(proxy) {}

  void Prepare(const std::string& url) override;
  void Start(const TTransferStart& start) override;
  bool Ended() const override { return client_.Ended(); }
  void Abort() override { client_.Abort(); }
  TTransferOutcome Finish() override;

 private:
  THttpCli& client_;
  TProxyPolicy& proxy_;
};

class THttpTransferMaker : public TTransferMaker {
 public:
  // first: the transfer on the window's own client, lent to the pool first.
  THttpTransferMaker(THttpTransfer& first, TWorkWait& wait, TProxyPolicy& proxy)
      : first_(first), wait_(wait), proxy_(proxy) {}

  std::unique_ptr<TTransfer> Make() override;

 private:
  THttpTransfer& first_;
  bool first_lent_ = false;
  TWorkWait& wait_;
  TProxyPolicy& proxy_;
};

}  // namespace gs
