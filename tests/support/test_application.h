// The application object of a test program, set up as the program sets it
// up: the program's title, then the hidden application window. Windows only.
#pragma once

namespace gs::test {

// Sets the title and initializes the application object the first time it is
// called; later calls do nothing.
void InitializeTestApplication();

}  // namespace gs::test
