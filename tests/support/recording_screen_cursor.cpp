#include "tests/support/recording_screen_cursor.h"

namespace gs::test {
namespace {

std::vector<TCursor> cursors_set;

void RecordCursor(TCursor, TCursor cursor) { cursors_set.push_back(cursor); }

}  // namespace

const std::vector<TCursor>& CursorsSet() { return cursors_set; }

void ResetCursorRecord(TCursor current) {
  ShowScreenCursorWith(nullptr);
  SetScreenCursor(current);
  cursors_set.clear();
  ShowScreenCursorWith(RecordCursor);
}

}  // namespace gs::test
