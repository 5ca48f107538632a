#include "win32/sockets/socket_window.h"

namespace gs {
namespace {

constexpr wchar_t kSocketWindowClass[] = L"GameStarterSocketWindow";

void RegisterSocketWindowClass(HINSTANCE instance, WNDPROC procedure) {
  static const bool registered = [&] {
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = instance;
    window_class.lpszClassName = kSocketWindowClass;
    return RegisterClassExW(&window_class) != 0;
  }();
  (void)registered;
}

}  // namespace

TSocketWindow::TSocketWindow(THandler handler) : handler_(std::move(handler)) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterSocketWindowClass(instance, &TSocketWindow::WindowProc);
  handle_ = CreateWindowExW(0, kSocketWindowClass, L"", 0, 0, 0, 0, 0,
                            HWND_MESSAGE,  // message-only: never shown, gets no broadcasts
                            nullptr, instance, this);
}

TSocketWindow::~TSocketWindow() {
  if (handle_) DestroyWindow(handle_);
}

LRESULT CALLBACK TSocketWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (auto* self = reinterpret_cast<TSocketWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
    if (message == WM_NCDESTROY) {
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    } else if (self->handler_ && self->handler_(message, wparam, lparam)) {
      return 0;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace gs
