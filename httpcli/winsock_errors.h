// Texts of the Windows Sockets error codes, as the client's failures show them.
#pragma once

#include <string>

namespace gs {

// The description of a Windows Sockets error code; "Not a WinSock error" for
// a code that is none.
std::string WinSockErrorDesc(int error_code);

}  // namespace gs
