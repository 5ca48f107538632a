#include "win32/ui/form.h"

#include "core/screen_cursor.h"
#include "win32/ui/application.h"
#include "win32/ui/dpi.h"
#include "win32/ui/font.h"
#include "win32/ui/screen_cursor.h"
#include "win32/ui/window_classes.h"

namespace gs {
namespace {
constexpr DWORD kFormStyle = WS_CAPTION | WS_SYSMENU | WS_BORDER | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;
}  // namespace

TForm::~TForm() {
  if (handle_) {
    SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    DestroyWindow(handle_);
  }
}

void TForm::CreateHandle(const TFormLayout& layout) {
  font_ = ScaledFont(layout.font_height, layout.font_charset, layout.font_name);
  RECT frame{0, 0, Scale(layout.client_width), Scale(layout.client_height)};
  AdjustWindowRectEx(&frame, kFormStyle, FALSE, kFormExStyle);
  CreateWindowExW(kFormExStyle, kFormWindowClass, L"", kFormStyle,
                  Scale(layout.left), Scale(layout.top),
                  frame.right - frame.left, frame.bottom - frame.top,
                  nullptr,  // unowned: the form has its own taskbar button
                  nullptr, Application().Instance(), this);
}

void TForm::SetCaption(const std::wstring& caption) { SetWindowTextW(handle_, caption.c_str()); }

LRESULT TForm::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SETCURSOR:
      // The screen cursor overrides every window's own pointer while set.
      if (ScreenCursor() == crHourGlass) {
        SetCursor(HourglassCursor());
        return TRUE;
      }
      break;
    case WM_ACTIVATE:
      // Keep the control that had the focus, and give it back on return;
      // the first tab stop takes it the first time.
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(handle_, focus)) focused_control_ = focus;
      } else {
        HWND target = focused_control_ && IsWindow(focused_control_) && IsWindowEnabled(focused_control_)
                          ? focused_control_
                          : GetNextDlgTabItem(handle_, nullptr, FALSE);
        if (target) SetFocus(target);
      }
      return 0;
    case WM_NEXTDLGCTL: {
      // Tab and Shift+Tab, sent by the dialog keys of the message loop.
      HWND target = LOWORD(lparam) ? reinterpret_cast<HWND>(wparam)
                                   : GetNextDlgTabItem(handle_, GetFocus(), wparam != 0);
      if (target) SetFocus(target);
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      // Labels and read-only text boxes: button-face labels, window-coloured boxes.
      if (GetWindowLongW(reinterpret_cast<HWND>(lparam), GWL_STYLE) & ES_READONLY) {
        SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_WINDOW));
        SetTextColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(handle_, message, wparam, lparam);
}

}  // namespace gs
