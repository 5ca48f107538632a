/*
 * Starts Windows Sockets 2.2 when built, and cleans up only if that start succeeded.
 */
#include "win32/sockets/winsock_library.h"

#include <winsock2.h>

namespace gs {

TWinSockLibrary::TWinSockLibrary() {
  WSADATA data;
  start_error_ = WSAStartup(MAKEWORD(2, 2), &data);
}

TWinSockLibrary::~TWinSockLibrary() {
  if (start_error_ == 0) WSACleanup();
}

}  // namespace gs
