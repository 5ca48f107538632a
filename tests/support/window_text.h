// Reading another window's class and text from a test, with a time-out so a
// hung window cannot hang the test. Windows only.
#pragma once

#include <windows.h>

#include <string>

namespace gs::test {

std::wstring ClassOf(HWND window);
std::wstring TextOf(HWND window);

}  // namespace gs::test
