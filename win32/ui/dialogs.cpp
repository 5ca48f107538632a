#include "win32/ui/dialogs.h"

#include "win32/ui/application.h"
#include "win32/ui/modal_dialog.h"

namespace gs {

int MessageDlgConfirm(const std::wstring& text) {
  const TDialogKind confirmation{
      L"確認",
      IDI_QUESTION,
      {{IDYES, L"はい(&Y)", mrYes}, {IDNO, L"いいえ(&N)", mrNo}},
      mrNo,      // Escape
      mrCancel,  // close box
      mrCancel,  // told to end
  };
  return ShowModalDialog(confirmation, text);
}

void ShowMessage(const std::wstring& text) {
  const TDialogKind message_box{
      Application().Title(),
      nullptr,  // no icon
      {{IDOK, L"OK", IDOK}},
      IDOK,      // Escape
      IDCANCEL,  // close box
      IDCANCEL,  // told to end
  };
  ShowModalDialog(message_box, text);
}

}  // namespace gs
