// The main window's wait for the threads that read files: while the update
// run needs a digest that is not ready yet, the window goes on repainting
// and answering, so that the player sees the run live and can end it with
// the close box, as during a transfer.
#include <windows.h>

#include "app/main_form.h"
#include "core/exceptions.h"
#include "win32/ui/application.h"

namespace gs {
namespace {

// Posted by a worker that has finished a file; the window only wakes on it.
constexpr UINT kWorkDoneMessage = WM_APP + 1;
// done() is asked again at least this often.
constexpr DWORD kLongestSleepMs = 100;

}  // namespace

void TMainForm::WakeWait() { PostMessageW(Handle(), kWorkDoneMessage, 0, 0); }

void TMainForm::WaitUntil(const std::function<bool()>& done) {
  // A press of the start button now would begin a second run inside this
  // one: the button stays off until a transfer or the run's end turns it on.
  if (!done() && GetButton.Enabled()) {
    GetButton.SetEnabled(false);
    FStartButtonHeld = true;
  }
  while (!done()) {
    if (Application().Terminated()) throw EAbort();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kLongestSleepMs, QS_ALLINPUT);
    Application().ProcessMessages();
  }
}

void TMainForm::ReleaseStartButton() {
  if (!FStartButtonHeld) return;
  FStartButtonHeld = false;
  GetButton.SetEnabled(true);
}

}  // namespace gs
