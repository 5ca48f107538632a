// A screen cursor for tests that records every value set, so that a test can
// tell which cursor showed while the code under test ran.
#pragma once

#include <vector>

#include "core/screen_cursor.h"

namespace gs::test {

// A cursor other than the two the program sets, as another part might show.
inline constexpr TCursor kOtherCursor = static_cast<TCursor>(-2);

// Every value given to SetScreenCursor since the last ResetCursorRecord.
const std::vector<TCursor>& CursorsSet();

// Sets the cursor without recording it and clears the record.
void ResetCursorRecord(TCursor current);

}  // namespace gs::test
