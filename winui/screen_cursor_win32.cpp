// The screen cursor of the window program. The form class answers
// WM_SETCURSOR from it, so one setting covers every window of the program.
#include <windows.h>

#include "core/screen_cursor.h"

namespace gs {
namespace {
TCursor current_cursor = crDefault;
}

TCursor ScreenCursor() { return current_cursor; }

void SetScreenCursor(TCursor cursor) {
  if (cursor == current_cursor) return;
  current_cursor = cursor;
  if (cursor == crHourGlass) {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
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
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

}  // namespace gs
