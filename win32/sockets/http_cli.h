// THttpCli, the program's HTTP client component: the portable client on
// Windows Sockets, with TLS through Schannel for "https", and a get operation
// that keeps the user interface thread's message loop running while it waits.
//
// Use: set URL (and the other settings of THttpCliSettings), RcvdStream and
// the events; call Transfer() for how the transfer ended, or Get(); read
// StatusCode(), ReasonPhrase() and the rest afterwards. Abort() may be called from any handler
// that runs during the wait.
#pragma once

#include <functional>
#include <string>

#include "httpcli/http_cli_core.h"
#include "httpcli/http_exception.h"
#include "httpcli/proxy_tunnel.h"
#include "win32/sockets/tls_channel.h"
#include "win32/sockets/winsock_connection.h"

namespace gs {

// The message loop of the thread that calls Get(), as the get operation
// uses it while it waits; the program hands in its application object's.
struct TMessageLoop {
  // Hands every message waiting in the thread's queue to its window.
  std::function<void()> process_messages;
  // True once the program has been told to end.
  std::function<bool()> terminated;
};

class THttpCli : public THttpCliCore {
 public:
  explicit THttpCli(TMessageLoop loop);
  ~THttpCli() override;
  THttpCli(const THttpCli&) = delete;
  THttpCli& operator=(const THttpCli&) = delete;

  // Fetches URL into RcvdStream and returns once the transfer has ended.
  // Meanwhile it waits for posted or sent messages or key, mouse-button or
  // hot-key input, at most 1,000 ms at a time, hands every waiting message
  // on through the message loop, and aborts once the loop says the program
  // has been told to end. Raises
  // EHttpException when the status code is 400 or more, but not for 401 and
  // 407.
  void Get();
  // Get without raising: how the transfer ended.
  TTransferOutcome Transfer();
  // The get operation in steps, for a caller that waits itself: starts it,
  // tells when it has ended, and ends it with its outcome.
  void Start() { StartGet(); }
  bool Ended() const { return TransferEnded(); }
  TTransferOutcome Finish() { return EndGet(); }

 private:
  TMessageLoop loop_;
  // The transport, from the bottom up: the socket, the tunnel through a
  // proxy, then TLS, the link the engine opens; each link reports to the one
  // that opened it.
  TWinSockConnection socket_;
  TProxyTunnel tunnel_{socket_, Agent};
  TTlsChannel tls_{tunnel_};
};

}  // namespace gs
