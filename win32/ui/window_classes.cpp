#include "win32/ui/window_classes.h"

#include "win32/system/window_object.h"
#include "win32/ui/form.h"
#include "win32/ui/label.h"

namespace gs {
namespace {

LRESULT CALLBACK ApplicationWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

void Register(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, HBRUSH background) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = background;
  window_class.lpszClassName = name;
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  RegisterClassExW(&window_class);
}

}  // namespace

void RegisterWindowClasses(HINSTANCE instance) {
  Register(instance, kApplicationWindowClass, ApplicationWindowProc, nullptr);
  Register(instance, kFormWindowClass, ObjectWindowProc<TForm>, GetSysColorBrush(COLOR_BTNFACE));
  Register(instance, kLabelWindowClass, ObjectWindowProc<TLabel>, nullptr);
}

}  // namespace gs
