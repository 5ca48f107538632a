#include "win32/sockets/http_cli.h"

#include <utility>

namespace gs {

THttpCli::THttpCli(TMessageLoop loop) : THttpCliCore(tls_), loop_(std::move(loop)) {}

THttpCli::~THttpCli() = default;

void THttpCli::Get() {
  Transfer();
  RaiseForStatus();
}

TTransferOutcome THttpCli::Transfer() {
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
  return EndGet();
}

}  // namespace gs
