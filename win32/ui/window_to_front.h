// Bringing a program's window to the front from another program, as a player
// expects when he starts a program that already runs.
#pragma once

#include <windows.h>

namespace gs {

// Brings form (a main window, of any process) to the front, restored if it
// is minimised. While it shows a modal box (a confirmation, a message box,
// the exception report), the box is the window that takes input: it comes
// to the front and becomes the active window instead.
void BringToFront(HWND form);

}  // namespace gs
