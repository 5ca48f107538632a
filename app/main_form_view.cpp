// The main window as the update run's view: the start button runs it, and
// it shows in the status log, the hidden list of lines and modal boxes.
#include "app/main_form.h"
#include "win32/ui/dialogs.h"

namespace gs {

void TMainForm::GetButtonClick() {
  // The system's proxy settings are read anew for each run (unless a read
  // has just begun), while the player reads the confirmation; its first
  // transfer takes them.
  BeginProxyRefresh();
  FUpdateRun->Run();
}

void TMainForm::RunUpdateScript() { FUpdateRun->RunUpdateScript(); }

bool TMainForm::Confirm(const std::wstring& text) { return MessageDlgConfirm(text) == mrYes; }

void TMainForm::ShowMessage(const std::wstring& text) { gs::ShowMessage(text); }

void TMainForm::ClearStatus() { StsMemo.Clear(); }

void TMainForm::ShowScript(const std::vector<std::wstring>& lines) { CmdMemo.SetLines(lines); }

}  // namespace gs
