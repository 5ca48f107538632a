#include "win32/sockets/socket_handle.h"

namespace gs {

void TSocketHandle::Reset(SOCKET socket) {
  if (socket_ != INVALID_SOCKET) {
    // No further event messages for a socket that is about to go; those
    // already posted find it gone and are ignored.
    if (window_) WSAAsyncSelect(socket_, window_, 0, 0);
    closesocket(socket_);
  }
  socket_ = socket;
  window_ = nullptr;
}

int TSocketHandle::SelectEvents(HWND window, UINT message, long events) {
  window_ = window;
  return WSAAsyncSelect(socket_, window, message, events);
}

}  // namespace gs
