#include "tests/support/recording_screen_cursor.h"

namespace gs {
namespace {

TCursor current_cursor = crDefault;
std::vector<TCursor> cursors_set;

}  // namespace

TCursor ScreenCursor() { return current_cursor; }

void SetScreenCursor(TCursor cursor) {
  current_cursor = cursor;
  cursors_set.push_back(cursor);
}

namespace test {

const std::vector<TCursor>& CursorsSet() { return cursors_set; }

void ResetCursorRecord(TCursor current) {
  current_cursor = current;
  cursors_set.clear();
}

}  // namespace test
}  // namespace gs
