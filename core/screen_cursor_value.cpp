// The screen cursor of builds without windows (the native tests and tools):
// only the value is kept.
#include "core/screen_cursor.h"

namespace gs {
namespace {
TCursor current_cursor = crDefault;
}

TCursor ScreenCursor() { return current_cursor; }
void SetScreenCursor(TCursor cursor) { current_cursor = cursor; }

}  // namespace gs
