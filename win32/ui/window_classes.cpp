/*
 * Registers the program's three window classes at start-up: the application window, the form and
 * the label, the latter two with ObjectWindowProc.
 */
#include "win32/ui/window_classes.h"

#include "win32/system/window_object.h"
#include "win32/ui/form.h"
#include "win32/ui/label.h"

namespace gs {
namespace {

// Every message gets the default handling.
LRESULT CALLBACK ApplicationWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void RegisterWindowClasses(HINSTANCE instance) {
  RegisterWindowClass(instance, kApplicationWindowClass, ApplicationWindowProc, nullptr);
  // The button-face system brush paints the form's background; being a system brush, it is never
  // deleted.
  RegisterWindowClass(instance, kFormWindowClass, ObjectWindowProc<TForm>, GetSysColorBrush(COLOR_BTNFACE));
  RegisterWindowClass(instance, kLabelWindowClass, ObjectWindowProc<TLabel>, nullptr);
}

}  // namespace gs
