#include "win32/sockets/socket_window.h"

#include <utility>

#include "win32/system/window_object.h"

namespace gs {
namespace {

constexpr wchar_t kSocketWindowClass[] = L"GameStarterSocketWindow";

}  // namespace

TSocketWindow::TSocketWindow(THandler handler) : handler_(std::move(handler)) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  static const bool registered = [instance] {
    RegisterWindowClass(instance, kSocketWindowClass, ObjectWindowProc<TSocketWindow>, nullptr);
    return true;
  }();
  (void)registered;
  // Attach takes the handle while the window is being created.
  CreateWindowExW(0, kSocketWindowClass, L"", 0, 0, 0, 0, 0,
                  HWND_MESSAGE,  // message-only: never shown, gets no broadcasts
                  nullptr, instance, this);
}

LRESULT TSocketWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (handler_ && handler_(message, wparam, lparam)) return 0;
  return DefWindowProcW(window_.Get(), message, wparam, lparam);
}

}  // namespace gs
