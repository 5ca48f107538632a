/*
 * Draws a single-line caption in a window of its own, keeping the text in the object and answering
 * the text messages itself. Create hands the object to the window as creation data. A caption
 * change is painted at most once per kPaintIntervalMs: at once if the last paint is older,
 * otherwise through a timer for the remainder. Paint clears repaint_pending_ and records when it
 * painted, so further changes queue a new repaint.
 */
#include "win32/ui/label.h"

#include <algorithm>

#include "win32/ui/application.h"
#include "win32/ui/dpi.h"
#include "win32/ui/window_classes.h"

namespace gs {

void TLabel::Create(HWND parent, TControlPlace place, const std::wstring& caption, HFONT font) {
  caption_ = caption;
  font_ = font;
  CreateWindowExW(0, kLabelWindowClass, L"", WS_CHILD | WS_VISIBLE,
                  Scale(place.left), Scale(place.top), Scale(place.width), Scale(place.height),
                  parent, nullptr, Application().Instance(), this);
}

namespace {

// The label's timer for a repaint that waits for its time.
constexpr UINT_PTR kRepaintTimerId = 1;

}  // namespace

void TLabel::SetCaption(std::wstring caption) {
  caption_ = std::move(caption);
  // While a repaint waits, later captions only replace the text, and the single paint shows the
  // last one.
  if (repaint_pending_) return;
  repaint_pending_ = true;
  const ULONGLONG since_paint = GetTickCount64() - painted_at_;
  if (since_paint >= kPaintIntervalMs) {
    InvalidateRect(handle_, nullptr, TRUE);
  } else {
    // For example, 30 ms after a paint with a 100 ms interval, the timer waits 70 ms.
    SetTimer(handle_, kRepaintTimerId, static_cast<UINT>(kPaintIntervalMs - since_paint), nullptr);
  }
}

void TLabel::AskForRepaint() {
  // Killed so the timer fires only once.
  KillTimer(handle_, kRepaintTimerId);
  InvalidateRect(handle_, nullptr, TRUE);
}

LRESULT TLabel::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_TIMER:
      if (wparam != kRepaintTimerId) break;
      AskForRepaint();
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing first would only flicker.
      return 1;  // painted together with the text
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(caption_.size());
    case WM_GETTEXT:
      return CopyText(wparam, lparam);
    case WM_SETTEXT:
      // WM_SETTEXT goes through the same paced repaint.
      SetCaption(reinterpret_cast<const wchar_t*>(lparam));
      return TRUE;
    case WM_NCDESTROY:
      SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(handle_, message, wparam, lparam);
}

void TLabel::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(handle_, &paint);
  RECT area;
  GetClientRect(handle_, &area);
  FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ old_font = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  DrawTextW(dc, caption_.c_str(), static_cast<int>(caption_.size()), &area,
            DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old_font);
  EndPaint(handle_, &paint);
  repaint_pending_ = false;
  painted_at_ = GetTickCount64();
}

LRESULT TLabel::CopyText(WPARAM capacity, LPARAM buffer) const {
  if (capacity == 0) return 0;
  // Capacity counts the terminator: a 10-character caption into 5 slots copies 4 characters and
  // returns 4.
  size_t count = std::min<size_t>(caption_.size(), capacity - 1);
  auto* out = reinterpret_cast<wchar_t*>(buffer);
  std::copy_n(caption_.data(), count, out);
  out[count] = L'\0';
  return static_cast<LRESULT>(count);
}

}  // namespace gs
