// A modal dialog of the program: a caption, an optional icon, a text with
// its line breaks, wrapped at half the screen's width, and a row of push
// buttons, centred on the screen. It is a dialog of the system's dialog class
// ("#32770"), so that Tab, Enter, Escape and the buttons' access keys work as
// in every other dialog.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace gs {

// Control IDs of a dialog's text and icon; the buttons carry their answer's
// ID (IDYES, IDNO, IDOK).
inline constexpr int kDialogTextId = 100;
inline constexpr int kDialogIconId = 101;

struct TDialogButton {
  int id;                // control ID, IDOK, IDCANCEL, IDYES or IDNO
  std::wstring caption;  // with "&" before the access key
  int answer;            // what ShowModalDialog returns when it is pressed
};

struct TDialogKind {
  std::wstring caption;
  const wchar_t* icon;  // a system icon (IDI_QUESTION), or nullptr for none
  std::vector<TDialogButton> buttons;  // left to right; the first is the default and has the focus
  int escape_answer;                   // Escape
  int close_answer;                    // close box of the title bar
  int told_to_end_answer;              // the application was told to end
};

// Shows the dialog modally, owned by the main form (or the application
// window while there is none), and returns the answer it was closed with.
// Once the application has been told to end, the dialog closes as soon as it
// is shown.
int ShowModalDialog(const TDialogKind& kind, const std::wstring& text);

}  // namespace gs
