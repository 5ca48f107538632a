// One TCP socket, owned: closed when the handle goes or is reset.
#pragma once

#include <winsock2.h>

#include "core/unique_handle.h"

namespace gs {

struct TSocketTraits {
  using Handle = SOCKET;
  static Handle Empty() { return INVALID_SOCKET; }
  static bool Holds(Handle socket) { return socket != INVALID_SOCKET; }
  static void Release(Handle socket) { closesocket(socket); }
};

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

  SOCKET Get() const { return socket_.Get(); }
  bool Valid() const { return socket_.Valid(); }

 private:
  // The window its events go to, while they are selected.
  HWND window_ = nullptr;
  TUniqueHandle<TSocketTraits> socket_;
};

}  // namespace gs
