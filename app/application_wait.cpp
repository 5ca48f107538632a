#include "app/application_wait.h"

#include <windows.h>

#include "win32/ui/application.h"

namespace gs {
namespace {

// done() is asked again at least this often.
constexpr DWORD kLongestSleepMs = 100;

}  // namespace

bool TApplicationWait::WaitUntil(const std::function<bool()>& done, TOnToldToEnd on_told_to_end) {
  // What arrived meanwhile is handed on first, also when done() holds at
  // once: while lines whose files came ahead follow one another, the
  // answers on the connections are read and their next transfers start.
  Application().ProcessMessages();
  while (!done()) {
    if (on_told_to_end == TOnToldToEnd::GiveUp && ToldToEnd()) return false;
    // The buttons as they now are, before the thread sleeps.
    Application().ShowPendingStates();
    MsgWaitForMultipleObjects(0, nullptr,
                              FALSE,  // any one event
                              kLongestSleepMs, QS_ALLINPUT);
    Application().ProcessMessages();
  }
  return true;
}

bool TApplicationWait::ToldToEnd() const { return Application().Terminated(); }

}  // namespace gs
