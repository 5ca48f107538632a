// A hidden message-only window to which Windows Sockets posts the events of a
// connection and the end of a host lookup, so that they reach the user
// interface thread as window messages.
#pragma once

#include <windows.h>

#include <functional>

#include "win32/system/handle_owners.h"

namespace gs {

class TSocketWindow {
 public:
  // Called for every message of the window; returns true when it handled it.
  using THandler = std::function<bool(UINT message, WPARAM wparam, LPARAM lparam)>;

  explicit TSocketWindow(THandler handler);
  TSocketWindow(const TSocketWindow&) = delete;
  TSocketWindow& operator=(const TSocketWindow&) = delete;

  HWND Handle() const { return window_.Get(); }

  // The object window's side: the handle, then every message of the window.
  void Attach(HWND window) { window_.Reset(window); }
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

 private:
  THandler handler_;
  TWindowHandle window_;
};

}  // namespace gs
