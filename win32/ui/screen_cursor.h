// The screen cursor as the window program shows it: over every window of the
// program at once.
#pragma once

#include <windows.h>

namespace gs {

// The system's hourglass pointer, looked up once.
HCURSOR HourglassCursor();

// From now on every SetScreenCursor shows the new pointer on the screen.
// The application object calls it when it is initialized.
void ShowScreenCursorOnWindows();

}  // namespace gs
