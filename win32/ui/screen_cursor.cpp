// How the window program shows the screen cursor. The form class answers
// WM_SETCURSOR from its value, so one setting covers every window of the
// program.
#include "win32/ui/screen_cursor.h"

#include <windows.h>

#include "core/screen_cursor.h"

namespace gs {
namespace {

// The system's pointers are shared and keep their handles for the whole
// session, so each is looked up once rather than at every change.
HCURSOR ArrowCursor() {
  static const HCURSOR cursor = LoadCursorW(nullptr, IDC_ARROW);
  return cursor;
}

void ShowCursorOfWindows(TCursor previous, TCursor cursor) {
  if (cursor == previous) return;
  if (cursor == crHourGlass) {
    SetCursor(HourglassCursor());
    return;
  }
  // Let the window under the pointer choose its own pointer again.
  POINT point;
  if (GetCursorPos(&point)) {
    HWND window = WindowFromPoint(point);
    if (window && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
      SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                   MAKELPARAM(SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)),
                              WM_MOUSEMOVE));
      return;
    }
  }
  SetCursor(ArrowCursor());
}

}  // namespace

HCURSOR HourglassCursor() {
  static const HCURSOR cursor = LoadCursorW(nullptr, IDC_WAIT);
  return cursor;
}

void ShowScreenCursorOnWindows() { ShowScreenCursorWith(ShowCursorOfWindows); }

}  // namespace gs
