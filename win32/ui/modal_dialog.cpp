#include "win32/ui/modal_dialog.h"

#include <algorithm>

#include "win32/system/handle_owners.h"
#include "win32/ui/application.h"
#include "win32/ui/dialog_template.h"
#include "win32/ui/dpi.h"
#include "win32/ui/font.h"
#include "win32/ui/modal_loop.h"

namespace gs {

namespace {

// Layout sizes in pixels at 96 DPI.
constexpr int kMargin = 12;
constexpr int kIconTextGap = 12;
constexpr int kTextButtonGap = 14;
constexpr int kButtonGap = 8;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonTextPadding = 16;  // both sides together, for long captions

// The same font as the main window, so the Japanese texts look alike.
constexpr wchar_t kFontName[] = L"ＭＳ ゴシック";
constexpr int kFontHeight = 13;

// How a left-aligned static control draws its text: CR LF breaks lines, long
// lines wrap between words, TABs expand, and "&" is shown as it is.
constexpr UINT kTextFormat = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
constexpr DWORD kTextStyle = SS_LEFT | SS_NOPREFIX;

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME;

// A window's device context, given back when the scope ends.
class TWindowDc {
 public:
  explicit TWindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~TWindowDc() { ReleaseDC(window_, dc_); }
  TWindowDc(const TWindowDc&) = delete;
  TWindowDc& operator=(const TWindowDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// A GDI object selected into a device context until the scope ends.
class TSelection {
 public:
  TSelection(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ~TSelection() { SelectObject(dc_, old_); }
  TSelection(const TSelection&) = delete;
  TSelection& operator=(const TSelection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

HWND DialogOwner() {
  HWND main_form = Application().MainForm();
  return main_form && IsWindow(main_form) ? main_form : Application().Handle();
}

TDialogTemplate BuildTemplate(const TDialogKind& kind) {
  TDialogTemplate dialog(kDialogStyle, kDialogExStyle, kind.caption);
  // The buttons first: the first tab stop gets the focus.
  for (size_t i = 0; i < kind.buttons.size(); ++i) {
    const DWORD style = (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP;
    dialog.AddControl(TDialogTemplate::ControlClass::Button, kind.buttons[i].id, style, kind.buttons[i].caption);
  }
  if (kind.icon) dialog.AddControl(TDialogTemplate::ControlClass::Static, kDialogIconId, SS_ICON, L"");
  dialog.AddControl(TDialogTemplate::ControlClass::Static, kDialogTextId, kTextStyle, L"");
  return dialog;
}

// One showing of a dialog: from its creation to its answer.
class TModalDialog {
 public:
  TModalDialog(const TDialogKind& kind, const std::wstring& text) : kind_(kind), text_(text) {}

  int ShowModal() {
    // The window behind the dialog as it now is: the dialog takes the
    // activation, and the form keeps the control with the focus as it goes.
    Application().ShowPendingStates();
    font_ = ScaledFont(kFontHeight, SHIFTJIS_CHARSET, kFontName);
    const TDialogTemplate dialog_template = BuildTemplate(kind_);
    TWindowHandle dialog(CreateDialogIndirectParamW(Application().Instance(), dialog_template.Get(),
                                                    DialogOwner(), &DialogProc,
                                                    reinterpret_cast<LPARAM>(this)));
    if (!dialog.Get()) return kind_.told_to_end_answer;
    const TModalEnd end = RunModal(dialog.Get(), [this] { return ended_; });
    return end == TModalEnd::Done ? answer_ : kind_.told_to_end_answer;
  }

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      auto* self = reinterpret_cast<TModalDialog*>(lparam);
      self->dialog_ = dialog;
      return self->OnInitDialog();
    }
    auto* self = reinterpret_cast<TModalDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!self) return FALSE;
    switch (message) {
      case WM_COMMAND:
        return self->OnCommand(LOWORD(wparam));
      case WM_CLOSE:
        self->End(self->kind_.close_answer);
        return TRUE;
      default:
        return FALSE;
    }
  }

  INT_PTR OnInitDialog() {
    SendMessageW(dialog_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
    for (HWND child = GetWindow(dialog_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
    }
    SetDlgItemTextW(dialog_, kDialogTextId, text_.c_str());
    if (kind_.icon) {
      SendDlgItemMessageW(dialog_, kDialogIconId, STM_SETICON,
                          reinterpret_cast<WPARAM>(LoadIconW(nullptr, kind_.icon)), 0);
    }
    SendMessageW(dialog_, DM_SETDEFID, kind_.buttons.front().id, 0);
    LayOut();
    return TRUE;  // the focus goes to the first tab stop, the default button
  }

  INT_PTR OnCommand(int id) {
    if (id == IDCANCEL) {
      End(kind_.escape_answer);
      return TRUE;
    }
    for (const TDialogButton& button : kind_.buttons) {
      if (button.id == id) {
        End(button.answer);
        return TRUE;
      }
    }
    return FALSE;
  }

  void End(int answer) {
    if (ended_) return;
    answer_ = answer;
    ended_ = true;
  }

  // Sizes the text to its wrapped lines and the dialog around it, then
  // centres the dialog on the screen.
  void LayOut() {
    const SIZE text = MeasureText();
    const int button_width = ButtonWidth();
    const int icon_width = kind_.icon ? GetSystemMetrics(SM_CXICON) : 0;
    const int icon_height = kind_.icon ? GetSystemMetrics(SM_CYICON) : 0;
    const int text_left = Scale(kMargin) + (kind_.icon ? icon_width + Scale(kIconTextGap) : 0);
    const int body_height = std::max<int>(icon_height, text.cy);
    const int row_count = static_cast<int>(kind_.buttons.size());
    const int row_width = row_count * button_width + (row_count - 1) * Scale(kButtonGap);
    const int client_width = std::max<int>(text_left + text.cx, Scale(kMargin) + row_width) + Scale(kMargin);
    const int buttons_top = Scale(kMargin) + body_height + Scale(kTextButtonGap);
    const int client_height = buttons_top + Scale(kButtonHeight) + Scale(kMargin);

    if (kind_.icon) {
      MoveWindow(GetDlgItem(dialog_, kDialogIconId), Scale(kMargin), Scale(kMargin), icon_width, icon_height, FALSE);
    }
    const int text_top = Scale(kMargin) + (body_height - text.cy) / 2;
    MoveWindow(GetDlgItem(dialog_, kDialogTextId), text_left, text_top, text.cx, text.cy, FALSE);
    int left = (client_width - row_width) / 2;
    for (const TDialogButton& button : kind_.buttons) {
      MoveWindow(GetDlgItem(dialog_, button.id), left, buttons_top, button_width, Scale(kButtonHeight), FALSE);
      left += button_width + Scale(kButtonGap);
    }
    CentreOnScreen(client_width, client_height);
  }

  SIZE MeasureText() const {
    TWindowDc dc(dialog_);
    TSelection font(dc.Get(), font_.Get());
    RECT bounds{0, 0, GetSystemMetrics(SM_CXSCREEN) / 2, 0};
    DrawTextW(dc.Get(), text_.c_str(), static_cast<int>(text_.size()), &bounds, DT_CALCRECT | kTextFormat);
    return SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top};
  }

  // The common width of the buttons: wide enough for the longest caption.
  int ButtonWidth() const {
    TWindowDc dc(dialog_);
    TSelection font(dc.Get(), font_.Get());
    int width = Scale(kButtonWidth);
    for (const TDialogButton& button : kind_.buttons) {
      SIZE caption{};
      GetTextExtentPoint32W(dc.Get(), button.caption.c_str(), static_cast<int>(button.caption.size()), &caption);
      width = std::max<int>(width, caption.cx + Scale(kButtonTextPadding));
    }
    return width;
  }

  void CentreOnScreen(int client_width, int client_height) {
    RECT frame{0, 0, client_width, client_height};
    AdjustWindowRectEx(&frame, kDialogStyle, FALSE, kDialogExStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    SetWindowPos(dialog_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }

  const TDialogKind& kind_;
  const std::wstring& text_;
  TFontHandle font_;
  HWND dialog_ = nullptr;
  int answer_ = 0;
  bool ended_ = false;
};

}  // namespace

int ShowModalDialog(const TDialogKind& kind, const std::wstring& text) {
  TModalDialog dialog(kind, text);
  return dialog.ShowModal();
}

}  // namespace gs
