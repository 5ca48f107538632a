// The program's two modal dialogs: the confirmation asked before an update
// run and the message box. While one is up the program's other windows take
// no input; once the application has been told to end, each closes as soon
// as it is shown.
#pragma once

#include <string>

namespace gs {

// Answers of the confirmation dialog.
inline constexpr int mrCancel = 2;  // closed from the title bar, or the application was told to end
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;      // the No button or Escape

// Asks text (lines joined by CR LF) with the caption "確認", the question
// icon and the buttons "はい(&Y)" and "いいえ(&N)"; Yes is the default.
int MessageDlgConfirm(const std::wstring& text);

// Shows text with the application title as caption and one "OK" button,
// which Enter and Escape press too, and returns when it has been closed.
void ShowMessage(const std::wstring& text);

}  // namespace gs
