// The message loop of a modal window: while it runs, the thread's other
// windows take no input, and every other message is still dispatched.
#pragma once

#include <windows.h>

#include <functional>

namespace gs {

enum class TModalEnd {
  Done,       // done() turned true
  ToldToEnd,  // the application was told to end, before or during the loop
};

// Shows window and runs its messages (dialog keys included) until done()
// holds or the application is told to end. A quit message that arrives
// meanwhile tells the application to end and stays posted for the loops
// further out. The other windows are enabled again before it returns.
TModalEnd RunModal(HWND window, const std::function<bool()>& done);

}  // namespace gs
