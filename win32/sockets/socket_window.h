// A hidden message-only window to which Windows Sockets posts the events of a
// connection and the end of a host lookup, so that they reach the user
// interface thread as window messages.
#pragma once

#include <windows.h>

#include <functional>

namespace gs {

class TSocketWindow {
 public:
  // Called for every message of the window; returns true when it handled it.
  using THandler = std::function<bool(UINT message, WPARAM wparam, LPARAM lparam)>;

  explicit TSocketWindow(THandler handler);
  ~TSocketWindow();
  TSocketWindow(const TSocketWindow&) = delete;
  TSocketWindow& operator=(const TSocketWindow&) = delete;

  HWND Handle() const { return handle_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  THandler handler_;
  HWND handle_ = nullptr;
};

}  // namespace gs
