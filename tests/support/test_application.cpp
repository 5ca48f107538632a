/*
 * Prepares the shared application object for a test, passing GetModuleHandleW(nullptr), the test
 * executable's own handle, as the instance.
 */
#include "tests/support/test_application.h"

#include <windows.h>

#include "win32/ui/application.h"

namespace gs::test {

void InitializeTestApplication() {
  static bool initialized = false;
  if (initialized) return;
  initialized = true;
  Application().SetTitle(L"ゲームスターター");
  Application().Initialize(GetModuleHandleW(nullptr));
}

}  // namespace gs::test
