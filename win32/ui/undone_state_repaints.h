// Drops the repaint of a control whose focus and enabled state went and came
// back before it was painted again: its pixels are then the ones on the
// screen already. An update run does exactly that for every file: the start
// button hands the focus to the status log and is disabled while a
// transfer runs, and takes both back afterwards, and the next transfer
// starts before the window has handled a message. A themed control under
// Wine redraws itself whole for each of these changes, which costs
// milliseconds each.
#pragma once

#include <windows.h>

#include <optional>

namespace gs {

class TUndoneStateRepaints {
 public:
  // Called by the control's subclass around each message it passes on.
  void BeforeMessage(HWND control, UINT message, WPARAM wparam);
  void AfterMessage(HWND control, UINT message);

 private:
  struct TLook {
    bool focused = false;
    bool enabled = true;
    bool operator==(const TLook&) const = default;
  };

  // The look as last painted; none before the first paint.
  std::optional<TLook> painted_;
  // All that came since that paint is changes of focus and enabled state,
  // the first of them to a control with nothing left to paint.
  bool only_state_changes_ = false;
};

}  // namespace gs
