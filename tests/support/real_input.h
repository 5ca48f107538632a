// Key presses and mouse clicks made as the keyboard and the mouse make them
// (SendInput), for the tests: a key reaches whatever window has the focus, a
// click whatever window is under the pointer. Windows only.
#pragma once

#include <windows.h>

namespace gs::test {

// Presses and releases a key. (No modifier keys: under Wine, a Shift held
// this way was at times seen released again before the key that followed.)
bool PressKey(WORD virtual_key);

// Moves the pointer to the middle of a window and clicks the left button.
bool ClickMiddleOf(HWND window);

}  // namespace gs::test
