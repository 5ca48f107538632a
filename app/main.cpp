// Program entry: the application title, the main window, the message loop.
#include <windows.h>

#include <commctrl.h>

#include "app/main_form.h"
#include "win32/ui/application.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  gs::TApplication& application = gs::Application();
  application.SetTitle(L"ゲームスターター");
  application.Initialize(instance);
  gs::TMainForm main_form;
  application.SetMainForm(main_form.Handle());
  application.Run();
  return 0;
}
