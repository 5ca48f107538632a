#include "win32/ui/modal_loop.h"

#include <vector>

#include "win32/ui/application.h"

namespace gs {

namespace {

// Disables the thread's visible top-level windows but one, and enables them
// again when it goes out of scope.
class TDisabledThreadWindows {
 public:
  explicit TDisabledThreadWindows(HWND except) : except_(except) {
    EnumThreadWindows(GetCurrentThreadId(), &DisableOne, reinterpret_cast<LPARAM>(this));
  }
  ~TDisabledThreadWindows() {
    // In reverse, and before the modal window goes away, so that the owner
    // is enabled again when it gets the activation back.
    for (auto it = disabled_.rbegin(); it != disabled_.rend(); ++it) EnableWindow(*it, TRUE);
  }
  TDisabledThreadWindows(const TDisabledThreadWindows&) = delete;
  TDisabledThreadWindows& operator=(const TDisabledThreadWindows&) = delete;

 private:
  static BOOL CALLBACK DisableOne(HWND window, LPARAM self_pointer) {
    auto* self = reinterpret_cast<TDisabledThreadWindows*>(self_pointer);
    if (window != self->except_ && IsWindowVisible(window) && IsWindowEnabled(window)) {
      EnableWindow(window, FALSE);
      self->disabled_.push_back(window);
    }
    return TRUE;
  }

  HWND except_;
  std::vector<HWND> disabled_;
};

}  // namespace

TModalEnd RunModal(HWND window, const std::function<bool()>& done) {
  Application().ShowPendingStates();
  TDisabledThreadWindows disabled(window);
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  for (;;) {
    if (done()) return TModalEnd::Done;
    if (Application().Terminated()) return TModalEnd::ToldToEnd;
    MSG msg;
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // Terminate() posts the quit message again for the loops further out.
      Application().Terminate();
      return TModalEnd::ToldToEnd;
    }
    if (got == -1) return TModalEnd::ToldToEnd;  // the queue itself failed; nothing more will come
    if (!IsDialogMessageW(window, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

}  // namespace gs
