#include "win32/sockets/socket_handle.h"

namespace gs {

void TSocketHandle::Reset(SOCKET socket) {
  // No further event messages for a socket that is about to go; those
  // already posted find it gone and are ignored.
  if (socket_.Valid() && window_) WSAAsyncSelect(socket_.Get(), window_, 0, 0);
  socket_.Reset(socket);
  window_ = nullptr;
}

int TSocketHandle::SelectEvents(HWND window, UINT message, long events) {
  window_ = window;
  return WSAAsyncSelect(socket_.Get(), window, message, events);
}

}  // namespace gs
