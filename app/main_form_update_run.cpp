// The update run of the main window: the confirmation, the update information
// file fetched and loaded, and its commands carried out line by line.
#include <windows.h>

#include <shellapi.h>

#include "app/build_settings.h"
#include "app/main_form.h"
#include "app/publisher_key_setting.h"
#include "core/exceptions.h"
#include "core/system/whole_file.h"
#include "update_info/local_names.h"
#include "update_info/update_command.h"
#include "update_info/update_script_lines.h"
#include "win32/system/file_exists.h"
#include "win32/system/shift_jis.h"
#include "win32/system/system_error_text.h"
#include "win32/ui/application.h"
#include "win32/ui/dialogs.h"

namespace gs {
namespace {

constexpr char kUpdateInformationPath[] = "/qzd/updates/1.0/upinfo.txt";
constexpr wchar_t kUpdateInformationName[] = L"upinfo.txt";

const std::wstring kConfirmationText =
    L"これからサーバに接続し、更新されたファイルがあれば取得します。また、ゲームサーバが開いていれば接続します。\r\n"
    L"アップデートの際はこのアップデータと同じフォルダにあるファイルが上書き更新されます。\r\n"
    L"続行しても宜しいですか？";

std::wstring FetchFailedText() {
  return L"アップデート情報ファイルの取得に失敗しました。インターネットへの接続が正常に出来ることを確認してください。\r\n"
         L"もしインターネットへの接続が正常な場合は、このアップデータのバージョンが古い、または、当該サービスが停止しているか、終了した可能性があります。\r\n"
         L"最新情報を" +
         std::wstring(kServiceSiteUrl) + L"にてご確認下さい。";
}

// The system's reason for a failed start, from ShellExecute's result.
std::wstring ShellFailureReason(INT_PTR result) {
  DWORD code = result == SE_ERR_NOASSOC ? ERROR_NO_ASSOCIATION
               : result == SE_ERR_ACCESSDENIED ? ERROR_ACCESS_DENIED
               : result == SE_ERR_FNF ? ERROR_FILE_NOT_FOUND
               : result == SE_ERR_PNF ? ERROR_PATH_NOT_FOUND
               : static_cast<DWORD>(result);
  return SystemErrorText(code);
}

}  // namespace

void TMainForm::GetButtonClick() {
  if (MessageDlgConfirm(kConfirmationText) != mrYes) return;
  StsMemo.Clear();
  CmdMemo.Clear();
  FCmdLines.clear();
  FSignedLines.reset();
  const std::string url = std::string(kUpdateBaseUrl) + kUpdateInformationPath;
  const bool fetched = DownloadFile(url, UpdateInformationCheck());
  const std::wstring local = FWorkDir + kUpdateInformationName;
  if (fetched && FileExists(local)) {
    if (!kSignedUpdates) {
      LoadScript(local);
    } else if (!LoadSignedScript(local, url)) {
      return;
    }
    RunUpdateScript();
  } else {
    ShowMessage(FetchFailedText());
  }
}

void TMainForm::LoadScript(const std::wstring& path) { ShowScript(UpdateScriptLines(ReadWholeFile(path))); }

void TMainForm::ShowScript(std::vector<std::string> lines) {
  FCmdLines = std::move(lines);
  std::vector<std::wstring> shown;
  shown.reserve(FCmdLines.size());
  for (const auto& line : FCmdLines) shown.push_back(DecodeShiftJis(line));
  CmdMemo.SetLines(shown);
}

void TMainForm::RunUpdateScript() {
  // The lines were loaded before the run: a download that rewrites the update
  // information file does not change them.
  const std::vector<std::string> lines = FCmdLines;
  for (const std::string& line : lines) {
    const TUpdateCommand command = ParseUpdateCommand(line);
    switch (command.kind) {
      case TCommandKind::Message:
        RunMessageCommand(command);
        break;
      case TCommandKind::Download:
        AddStatus(L"ダウンロード: " + DecodeShiftJis(command.field));
        DownloadIfChanged(command.field, command.fingerprint);
        break;
      case TCommandKind::Start:
        RunStartCommand(command);
        break;
      case TCommandKind::None:
        break;
    }
  }
}

void TMainForm::RunMessageCommand(const TUpdateCommand& command) {
  const std::wstring text = DecodeShiftJis(command.argument);
  AddStatus(L"メッセージ: " + text);
  ShowMessage(L"メッセージ:\r\n" + text);
}

void TMainForm::RunStartCommand(const TUpdateCommand& command) {
  const std::wstring name = DecodeShiftJis(command.field);
  AddStatus(L"実行: " + name);
  // The file comes from the network: it must lie in the game's folder, as
  // the shell will read the name. A folder inside it ("", ".", "bin\\") is
  // no way out: reading it for its fingerprint fails like for any folder.
  const std::optional<std::wstring> checked = DecodeShiftJisName(command.field);
  if (!checked) throw Exception(L"実行ファイル名 " + name + L" に Shift-JIS の文字でないバイトがあります");
  if (!StaysInsideWorkFolder(*checked) || IsDeviceName(LastSegment(*checked))) {
    throw Exception(L"実行ファイル " + name + L" はゲームのフォルダの外にあります");
  }
  const std::wstring path = FWorkDir + *checked;
  if (!StartFileMatches(path, command)) {
    AddStatus(L"実行できません。再度アップデートを行って下さい。: " + name);
    return;
  }
  INT_PTR result = reinterpret_cast<INT_PTR>(ShellExecuteW(Application().Handle(), L"open", path.c_str(),
                                                           L"",  // no parameters
                                                           FWorkDir.c_str(), SW_SHOW));
  if (result <= 32) AddStatus(L"実行できませんでした: " + name + L" (" + ShellFailureReason(result) + L")");
}

}  // namespace gs
