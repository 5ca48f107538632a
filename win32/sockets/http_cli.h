// THttpCli, the program's HTTP client component: the portable client on
// Windows Sockets, with TLS through Schannel for "https", and a get operation
// that waits through the program's one wait, which keeps the user interface
// thread's messages flowing.
//
// Use: set URL (and the other settings of THttpCliSettings), RcvdStream and
// the events; call Get(), or Start(), wait until Ended() and Finish() for how
// the transfer ended; read StatusCode(), ReasonPhrase() and the rest
// afterwards. Abort() may be called from any handler
// that runs during the wait.
#pragma once

#include <functional>
#include <string>

#include "digest/work_wait.h"
#include "httpcli/http_cli_core.h"
#include "httpcli/http_exception.h"
#include "httpcli/proxy_tunnel.h"
#include "win32/sockets/tls_channel.h"
#include "win32/sockets/winsock_connection.h"

namespace gs {

class THttpCli : public THttpCliCore {
 public:
  // wait: how the thread that calls Get() waits for the transfer, its
  // messages (the sockets' events among them) handed on meanwhile.
  explicit THttpCli(TWorkWait& wait);
  ~THttpCli() override;
  THttpCli(const THttpCli&) = delete;
  THttpCli& operator=(const THttpCli&) = delete;

  // Fetches URL into RcvdStream and returns once the transfer has ended,
  // through the wait; aborts the transfer once the program has been told to
  // end. Raises EHttpException when the status code is 400 or more, but not
  // for 401 and 407.
  void Get();
  // The get operation in steps, for a caller that waits itself: starts it,
  // tells when it has ended, and ends it with its outcome.
  void Start() { StartGet(); }
  bool Ended() const { return TransferEnded(); }
  TTransferOutcome Finish() { return EndGet(); }

 private:
  TWorkWait& wait_;
  // The transport, from the bottom up: the socket, the tunnel through a
  // proxy, then TLS, the link the engine opens; each link reports to the one
  // that opened it.
  TWinSockConnection socket_;
  TProxyTunnel tunnel_{socket_, Agent};
  TTlsChannel tls_{tunnel_};
};

}  // namespace gs
