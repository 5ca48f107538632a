// How the window program shows the screen cursor. The form class answers
// WM_SETCURSOR from its value, so one setting covers every window of the
// program.
#include "win32/ui/screen_cursor.h"

#include <windows.h>

#include "core/screen_cursor.h"

namespace gs {
namespace {

void ShowCursorOfWindows(TCursor previous, TCursor cursor) {
  if (cursor == previous) return;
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

}  // namespace

void ShowScreenCursorOnWindows() { ShowScreenCursorWith(ShowCursorOfWindows); }

}  // namespace gs
