// The application object's message loop in the form the HTTP client waits
// with: every transfer of the program keeps the window responsive and ends
// once the program has been told to end.
#pragma once

#include "win32/sockets/http_cli.h"
#include "win32/ui/application.h"

namespace gs {

inline TMessageLoop ApplicationMessageLoop() {
  return {[] { Application().ProcessMessages(); }, [] { return Application().Terminated(); }};
}

}  // namespace gs
