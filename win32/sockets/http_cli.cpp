#include "win32/sockets/http_cli.h"

#include <utility>

namespace gs {

THttpCli::THttpCli(TMessageLoop loop)
    : loop_(std::move(loop)), tls_(static_cast<TConnectionEvents&>(*this), connection_), connection_(tls_) {}

THttpCli::~THttpCli() = default;

void THttpCli::Get() {
  StartGet();
  // Once the program has been told to end, every later transfer ends as
  // aborted; on loopback it could otherwise finish within its first pass.
  if (loop_.terminated()) Abort();
  while (!TransferEnded()) {
    // Mouse moves, painting and timers alone do not end the wait early; the
    // time-out wakes it once a second whatever happens.
    MsgWaitForMultipleObjects(0, nullptr,
                              FALSE,  // any one event
                              1000,   // ms
                              QS_POSTMESSAGE | QS_SENDMESSAGE | QS_KEY | QS_MOUSEBUTTON | QS_HOTKEY);
    loop_.process_messages();
    if (loop_.terminated()) {
      Abort();
      break;
    }
  }
  FinishGet();
}

void THttpCli::OpenConnection(const std::string& host, const std::string& port, bool secure) {
  tls_.Begin(host, secure);
  connection_.Open(host, port, LocalAddr);
}

void THttpCli::SendRequest(const std::string& request) { tls_.Send(request); }

void THttpCli::CloseConnection() {
  tls_.Close();
  connection_.Close();
}

}  // namespace gs
