#include "win32/ui/controls.h"

#include <commctrl.h>

#include <utility>

#include "win32/ui/application.h"
#include "win32/ui/dpi.h"

namespace gs {
namespace {

HWND CreateControl(HWND parent, int id, const wchar_t* window_class, const std::wstring& text,
                   DWORD style, DWORD ex_style, TControlPlace place, HFONT font) {
  HWND control = CreateWindowExW(ex_style, window_class, text.c_str(), WS_CHILD | style,
                                 Scale(place.left), Scale(place.top), Scale(place.width),
                                 Scale(place.height), parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 Application().Instance(), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

// A multi-line edit box asks the dialog keys for every key, and closes its
// parent window on Escape. Asked about Escape, the memo lets go of it, so
// that the form's dialog keys press the cancel button instead.
LRESULT WithoutEscape(LRESULT dialog_code, LPARAM lparam) {
  const MSG* key = reinterpret_cast<const MSG*>(lparam);
  if (key && key->message == WM_KEYDOWN && key->wParam == VK_ESCAPE) return dialog_code & ~DLGC_WANTALLKEYS;
  return dialog_code;
}

// The memo's timer for its pending lines: an ID apart from the edit box's own
// timers.
constexpr UINT_PTR kShowTimerId = 0x6D656D6F;

// Messages through which a reader learns the box's text or its lines.
bool ReadsText(UINT message) {
  switch (message) {
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case EM_GETLINECOUNT:
    case EM_GETLINE:
    case EM_LINEINDEX:
    case EM_LINELENGTH:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TButton::Create(HWND parent, int id, const std::wstring& caption, TControlPlace place, Role role,
                     HFONT font) {
  DWORD style = WS_VISIBLE | WS_TABSTOP | (role == Role::Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
  handle_ = CreateControl(parent, id, L"BUTTON", caption, style, 0, place, font);
  SetWindowSubclass(handle_, &ButtonProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

TButton::~TButton() {
  if (state_pending_) Application().DropPendingState(this);
  // As for the memo: the window may outlive the object.
  if (handle_ && IsWindow(handle_)) SetWindowSubclass(handle_, &ButtonProc, 0, 0);
}

LRESULT CALLBACK TButton::ButtonProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                     UINT_PTR subclass_id, DWORD_PTR button) {
  TButton* self = reinterpret_cast<TButton*>(button);
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(window, &ButtonProc, subclass_id);
    if (self) self->handle_ = nullptr;
    return DefSubclassProc(window, message, wparam, lparam);
  }
  if (!self) return DefSubclassProc(window, message, wparam, lparam);
  self->repaints_.BeforeMessage(window, message, wparam);
  LRESULT result = 0;
  if (message == WM_ENABLE) {
    // A themed button redraws itself at once when it is enabled or
    // disabled; like its other changes, the new look waits for the next
    // paint, which shows it once however often it changed meanwhile.
    DefSubclassProc(window, WM_SETREDRAW, FALSE, 0);
    result = DefSubclassProc(window, message, wparam, lparam);
    DefSubclassProc(window, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(window, nullptr, TRUE);
  } else {
    result = DefSubclassProc(window, message, wparam, lparam);
  }
  self->repaints_.AfterMessage(window, message);
  return result;
}

void TButton::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (state_pending_) return;
  state_pending_ = true;
  Application().AddPendingState(this);
}

void TButton::ShowState() {
  state_pending_ = false;
  if (!handle_ || (IsWindowEnabled(handle_) != FALSE) == enabled_) return;
  const bool enabled = enabled_;
  if (!enabled && GetFocus() == handle_) {
    // A window that is disabled loses the focus to nobody, and the keys then
    // reach no control: the next enabled one in tab order takes it over.
    HWND next = GetNextDlgTabItem(GetParent(handle_), handle_, FALSE);
    if (next && next != handle_) {
      focus_heir_ = next;
      SetFocus(next);
    }
  }
  EnableWindow(handle_, enabled ? TRUE : FALSE);
  if (enabled && focus_heir_) {
    if (GetFocus() == focus_heir_) SetFocus(handle_);
    focus_heir_ = nullptr;
  }
}

TMemo::~TMemo() {
  // The form destroys its windows after its members, so the box may outlive
  // the object: from now on its window must not reach it.
  if (!handle_) return;
  KillTimer(handle_, kShowTimerId);
  SetWindowSubclass(handle_, &MemoProc, 0, 0);
}

void TMemo::Create(HWND parent, int id, TControlPlace place, Visibility visibility, HFONT font) {
  DWORD style = ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | ES_AUTOVSCROLL | WS_HSCROLL | WS_VSCROLL;
  // A hidden box never takes the focus, so only a shown one is a tab stop.
  if (visibility == Visibility::Shown) style |= WS_VISIBLE | WS_TABSTOP;
  hidden_ = visibility == Visibility::Hidden;
  handle_ = CreateControl(parent, id, L"EDIT", L"", style, WS_EX_CLIENTEDGE, place, font);
  SetWindowSubclass(handle_, &MemoProc, 0, reinterpret_cast<DWORD_PTR>(this));
  // Lift the default limit of 30,000 characters.
  SendMessageW(handle_, EM_SETLIMITTEXT, 0, 0);
}

LRESULT CALLBACK TMemo::MemoProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                 UINT_PTR subclass_id, DWORD_PTR memo) {
  // No object any more once it has gone before its window.
  if (TMemo* self = reinterpret_cast<TMemo*>(memo)) {
    if (message == WM_TIMER && wparam == kShowTimerId) {
      self->ShowPending();
      return 0;
    }
    self->BeforeMessage(message, wparam);
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(window, &MemoProc, subclass_id);
  LRESULT result = DefSubclassProc(window, message, wparam, lparam);
  if (message == WM_GETDLGCODE) result = WithoutEscape(result, lparam);
  if (TMemo* self = reinterpret_cast<TMemo*>(memo); self && self->handle_) {
    self->repaints_.AfterMessage(window, message);
  }
  return result;
}

void TMemo::BeforeMessage(UINT message, WPARAM wparam) {
  repaints_.BeforeMessage(handle_, message, wparam);
  if (ReadsText(message)) {
    ShowPending();
  } else if (message == WM_NCDESTROY) {
    DropPending();
    replacement_.reset();
    handle_ = nullptr;
  }
}

void TMemo::Clear() {
  DropPending();
  replacement_.reset();
  SetWindowTextW(handle_, L"");
}

void TMemo::Add(const std::wstring& line) {
  if (!handle_) return;  // the window has gone, and its lines with it
  const bool first = pending_.empty();
  // Each line ends in CR LF, so the next one starts a line of its own.
  pending_ += line;
  pending_ += L"\r\n";
  // Nobody sees a hidden box: its lines wait for a reader. With no timer to
  // be had, the line goes in at once.
  if (first && !hidden_ && !SetTimer(handle_, kShowTimerId, ShowDelay(), nullptr)) ShowPending();
}

UINT TMemo::ShowDelay() const {
  const ULONGLONG since_shown = GetTickCount64() - shown_at_;
  const UINT delay = pacing_.DelayMs();
  // SetTimer takes a zero as its shortest delay.
  return since_shown >= delay ? 0 : static_cast<UINT>(delay - since_shown);
}

void TMemo::ShowPending() {
  if (replacement_) {
    // Taken out first, like the pending lines below.
    const std::wstring text = std::move(*replacement_);
    replacement_.reset();
    SetWindowTextW(handle_, text.c_str());
  }
  if (pending_.empty()) return;
  KillTimer(handle_, kShowTimerId);
  // Taken out first: reading the length of the text below comes back here,
  // and must find nothing pending.
  const std::wstring text = std::move(pending_);
  pending_.clear();
  const ULONGLONG started = GetTickCount64();
  const int end = GetWindowTextLengthW(handle_);
  SendMessageW(handle_, EM_SETSEL, end, end);
  SendMessageW(handle_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(handle_, EM_SCROLLCARET, 0, 0);
  shown_at_ = GetTickCount64();
  pacing_.Shown(shown_at_ - started);
}

void TMemo::DropPending() {
  if (pending_.empty()) return;
  KillTimer(handle_, kShowTimerId);
  pending_.clear();
}

void TMemo::SetLines(const std::vector<std::wstring>& lines) {
  DropPending();
  std::wstring text;
  for (const auto& line : lines) text += line + L"\r\n";
  // Putting thousands of lines into a box costs the edit control
  // milliseconds per line: a hidden box takes them only when read.
  if (hidden_) {
    replacement_ = std::move(text);
    return;
  }
  SetWindowTextW(handle_, text.c_str());
}

}  // namespace gs
