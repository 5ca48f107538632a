#include "win32/sockets/http_cli.h"

namespace gs {

THttpCli::THttpCli(TWorkWait& wait) : THttpCliCore(tls_), wait_(wait) {}

THttpCli::~THttpCli() = default;

void THttpCli::Get() {
  Start();
  // Once the program has been told to end, every later transfer ends as
  // aborted; on loopback it could otherwise finish within its first pass.
  if (wait_.ToldToEnd()) Abort();
  if (!wait_.WaitUntil([this] { return Ended(); }, TOnToldToEnd::GiveUp)) Abort();
  Finish();
  RaiseForStatus();
}

}  // namespace gs
