// One TCP socket, owned: closed when the handle goes or is reset.
#pragma once

#include <winsock2.h>

namespace gs {

class TSocketHandle {
 public:
  TSocketHandle() = default;
  ~TSocketHandle() { Reset(); }
  TSocketHandle(const TSocketHandle&) = delete;
  TSocketHandle& operator=(const TSocketHandle&) = delete;

  // Takes over socket, closing the one held before.
  void Reset(SOCKET socket = INVALID_SOCKET);
  // Has the socket's events posted to window as message; the selection is
  // cleared again before the socket is closed.
  int SelectEvents(HWND window, UINT message, long events);

  SOCKET Get() const { return socket_; }
  bool Valid() const { return socket_ != INVALID_SOCKET; }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  HWND window_ = nullptr;
};

}  // namespace gs
