// The game starter's one window: start, abort and close buttons, the status
// label and the status log, and the hidden list of update lines. Everything
// the program does after start-up runs in its event handlers.
#pragma once

#include <string>
#include <vector>

#include "app/date_time_text.h"
#include "winui/controls.h"
#include "winui/form.h"
#include "winui/label.h"

namespace gs {

class TMainForm : public TForm {
 public:
  // Control IDs. The start button answers Enter and the abort button Escape,
  // which the dialog keys send as IDOK and IDCANCEL.
  enum ControlId : int {
    kGetButtonId = IDOK,
    kAbortButtonId = IDCANCEL,
    kCmdMemoId = 101,
    kStsMemoId = 102,
    kCloseButtonId = 103,
  };

  // Creates the window with every control and runs FormCreate.
  TMainForm();

  // Appends one line to the status log: the date-time text, ":", the text.
  void AddStatus(const std::wstring& text);

  // The folder of the program's executable, ending in a backslash.
  const std::wstring& WorkDir() const { return FWorkDir; }

  // Event handlers.
  void FormCreate();
  void GetButtonClick();
  void CloseButtonClick();
  void AbortButtonClick();

  TButton GetButton;
  TButton AbortButton;
  TLabel InfoLabel;
  TMemo CmdMemo;
  TMemo StsMemo;
  TLabel Label1;
  TButton CloseButton;

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  void CreateControls();
  void OnCommand(int id, HWND control);
  int DefaultButtonId() const;
  std::wstring CurrentDateTimeText() const;

  std::wstring FWorkDir;
  std::wstring short_date_format_;
  LocaleTimeFormat time_format_;
};

}  // namespace gs
