// Window classes whose windows each belong to one C++ object: the object
// comes in as the creation parameter, is kept in GWLP_USERDATA from
// WM_NCCREATE until WM_NCDESTROY, and gets every message in between in its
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
  if (message == WM_NCDESTROY) {
    // The last message: the object may be gone by any later one.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return DefWindowProcW(window, message, wparam, lparam);
  }
  return owner->HandleMessage(message, wparam, lparam);
}

// Registers a window class of the program (arrow pointer, the program's
// icon); background may be nullptr for windows that paint all of themselves.
void RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, HBRUSH background);

}  // namespace gs
