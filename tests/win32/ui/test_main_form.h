// The application object of the dialog tests, set up once per program (see
// tests/support/test_application.h) with a visible main form that a modal
// dialog must disable.
#pragma once

#include <windows.h>

namespace gs::test {

// The stand-in main form.
HWND TestMainForm();

}  // namespace gs::test
