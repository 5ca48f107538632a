// The screen cursor's value, which the program's parts share, and the way
// the window layer (or a test) is told of every change.
#include "core/screen_cursor.h"

namespace gs {
namespace {
TCursor current_cursor = crDefault;
TCursorShower current_shower = nullptr;
}  // namespace

TCursor ScreenCursor() { return current_cursor; }

void SetScreenCursor(TCursor cursor) {
  const TCursor previous = current_cursor;
  current_cursor = cursor;
  if (current_shower) current_shower(previous, cursor);
}

void ShowScreenCursorWith(TCursorShower shower) { current_shower = shower; }

}  // namespace gs
