// The window procedure of a window class whose windows each belong to one
// C++ object: the object comes in as the creation parameter, is kept in
// GWLP_USERDATA from WM_NCCREATE on, and gets every message in its
// HandleMessage. Owner::Attach(HWND) takes the handle.
#pragma once

#include <windows.h>

namespace gs {

template <typename Owner>
LRESULT CALLBACK ObjectWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* owner = static_cast<Owner*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    owner->Attach(window);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
  }
  auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!owner) return DefWindowProcW(window, message, wparam, lparam);
  return owner->HandleMessage(message, wparam, lparam);
}

}  // namespace gs
