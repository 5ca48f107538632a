// Program entry: one program per work folder, then the application title,
// the main window and the message loop.
#include <windows.h>

#include <commctrl.h>

#include "app/main_form.h"
#include "app/work_folder_lock.h"
#include "core/path_parts.h"
#include "win32/ui/application.h"
#include "win32/ui/window_to_front.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  gs::TApplication& application = gs::Application();
  // Before anything touches the work folder: a second start there only
  // brings the running program to the front.
  gs::TWorkFolderLock lock(gs::FolderOfPath(application.ExeName()));
  if (!lock.Take()) {
    if (HWND running = lock.RunningWindow()) gs::BringToFront(running);
    return 0;
  }
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  application.SetTitle(L"ゲームスターター");
  application.Initialize(instance);
  gs::TMainForm main_form;
  lock.RecordMainWindow(main_form.Handle());
  application.SetMainForm(main_form.Handle());
  application.Run();
  return 0;
}
