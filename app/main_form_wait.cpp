// The main window's one wait: while the update run needs a digest that is
// not ready yet, a proxy look-up or a transfer, the window goes on
// repainting and answering, so that the player sees the run live, can abort
// a transfer and can end the run with the close box. The transfers' socket
// events arrive as messages handled in it.
#include <windows.h>

#include "app/main_form.h"

namespace gs {
namespace {

// Posted by a worker that has finished a file or a look-up; the window only
// wakes on it.
constexpr UINT kWorkDoneMessage = WM_APP + 1;
}  // namespace

void TMainForm::WakeWait() { PostMessageW(Handle(), kWorkDoneMessage, 0, 0); }

bool TMainForm::ToldToEnd() const { return FApplicationWait.ToldToEnd(); }

bool TMainForm::WaitUntil(const std::function<bool()>& done, TOnToldToEnd on_told_to_end) {
  if (done()) return true;
  // A press of the start button now would begin a second run inside this
  // one: the button is off while the wait lasts, as during a transfer.
  const bool was_enabled = GetButton.Enabled();
  GetButton.SetEnabled(false);
  struct TWaitEnd {
    TButton& button;
    bool enable;
    ~TWaitEnd() {
      if (enable) button.SetEnabled(true);
    }
  } wait_end{GetButton, was_enabled};
  return FApplicationWait.WaitUntil(done, on_told_to_end);
}

}  // namespace gs
