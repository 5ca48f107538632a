// The fetcher's transfer on the window's HTTP client: the proxy of each
// server from the proxy policy, the range and the receive stream set for
// each transfer and let go at its end. Windows only.
#pragma once

#include "run/proxy_policy.h"
#include "run/transfer.h"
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

}  // namespace gs
