#include "win32/ui/window_to_front.h"

namespace gs {
namespace {

struct TBoxSearch {
  HWND form;
  HWND box;
};

// Boxes are the owned top-level windows of the form's thread; the one that
// takes input is shown and enabled. The enumeration runs in z-order, so the
// first found is the topmost.
BOOL CALLBACK FindBox(HWND window, LPARAM search_pointer) {
  auto* search = reinterpret_cast<TBoxSearch*>(search_pointer);
  if (window == search->form || !GetWindow(window, GW_OWNER)) return TRUE;
  if (!IsWindowVisible(window) || !IsWindowEnabled(window)) return TRUE;
  search->box = window;
  return FALSE;
}

HWND ShownBoxOf(HWND form) {
  TBoxSearch search{form, nullptr};
  EnumThreadWindows(GetWindowThreadProcessId(form, nullptr), FindBox, reinterpret_cast<LPARAM>(&search));
  return search.box;
}

}  // namespace

void BringToFront(HWND form) {
  // The program may then bring its own next box to the front as well.
  DWORD process_id = 0;
  GetWindowThreadProcessId(form, &process_id);
  AllowSetForegroundWindow(process_id);
  // Async: the window belongs to another thread, which might be busy.
  if (IsIconic(form)) ShowWindowAsync(form, SW_RESTORE);
  const HWND box = ShownBoxOf(form);
  SetForegroundWindow(box ? box : form);
  // A box owned by the application window (the exception report) does not
  // carry the form along: the form goes right under it.
  if (box) SetWindowPos(form, box, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
}

}  // namespace gs
