// THttpCli, the program's HTTP client component: the portable client on
// Windows Sockets, with TLS through Schannel for "https", and a get operation that keeps the user interface
// thread's message loop running while it waits.
//
// Use: set URL (and the other settings of THttpCliSettings), RcvdStream and
// the events; call Get(); read StatusCode(), ReasonPhrase(), AnswerComplete()
// and IncompleteReason() afterwards. Abort() may be called from any handler
// that runs during the wait.
#pragma once

#include <string>

#include "httpcli/http_cli_core.h"
#include "httpcli/http_exception.h"
#include "httpcli/winsock/tls_channel.h"
#include "httpcli/winsock/winsock_connection.h"

namespace gs {

class THttpCli : public THttpCliCore {
 public:
  THttpCli();
  ~THttpCli() override;
  THttpCli(const THttpCli&) = delete;
  THttpCli& operator=(const THttpCli&) = delete;

  // Fetches URL into RcvdStream and returns once the transfer has ended.
  // Meanwhile it waits for posted or sent messages or key, mouse-button or
  // hot-key input, at most 1,000 ms at a time, hands every waiting message
  // on, and aborts once the application has been told to end. Raises
  // EHttpException when the status code is 400 or more, but not for 401 and
  // 407.
  void Get();

 protected:
  void OpenConnection(const std::string& host, const std::string& port, bool secure) override;
  void SendRequest(const std::string& request) override;
  void CloseConnection() override;

 private:
  // The socket reports to the TLS channel, which reports to the client.
  TTlsChannel tls_;
  TWinSockConnection connection_;
};

}  // namespace gs
