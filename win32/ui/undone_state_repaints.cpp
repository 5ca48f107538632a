#include "win32/ui/undone_state_repaints.h"

namespace gs {
namespace {

bool ChangesState(UINT message) {
  return message == WM_SETFOCUS || message == WM_KILLFOCUS || message == WM_ENABLE;
}

// Messages that come with a change of focus or enabled state and leave the
// control's look to those.
bool ComesWithStateChange(UINT message) {
  switch (message) {
    case WM_CANCELMODE:
    case WM_IME_SETCONTEXT:
    case WM_IME_NOTIFY:
      return true;
    default:
      return false;
  }
}

bool HasPendingPaint(HWND control) { return GetUpdateRect(control, nullptr, FALSE) != FALSE; }

}  // namespace

void TUndoneStateRepaints::BeforeMessage(HWND control, UINT message, WPARAM wparam) {
  if (ChangesState(message)) {
    if (only_state_changes_ || !painted_ || HasPendingPaint(control)) return;
    // The look the control shows until this message: in WM_KILLFOCUS the
    // focus has already gone, in WM_SETFOCUS and WM_ENABLE it has come.
    TLook before{GetFocus() == control, IsWindowEnabled(control) != FALSE};
    if (message == WM_KILLFOCUS) before.focused = true;
    if (message == WM_SETFOCUS) before.focused = false;
    if (message == WM_ENABLE) before.enabled = wparam == FALSE;
    only_state_changes_ = before == *painted_;
  } else if (!ComesWithStateChange(message)) {
    only_state_changes_ = false;
  }
}

void TUndoneStateRepaints::AfterMessage(HWND control, UINT message) {
  const TLook now{GetFocus() == control, IsWindowEnabled(control) != FALSE};
  if (message == WM_PAINT) {
    painted_ = now;
    only_state_changes_ = false;
  } else if (ChangesState(message) && only_state_changes_ && now == *painted_) {
    RedrawWindow(control, nullptr, nullptr, RDW_VALIDATE | RDW_NOFRAME | RDW_NOERASE);
    only_state_changes_ = false;
  }
}

}  // namespace gs
