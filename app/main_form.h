// The game starter's one window: start, abort and close buttons, the status
// label and the status log, and the hidden list of update lines. Everything
// the program does after start-up runs in its event handlers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "digest/sec_hash.h"
#include "update_info/content_check_stream.h"
#include "update_info/date_time_text.h"
#include "update_info/signed_update_lines.h"
#include "update_info/update_command.h"
#include "win32/sockets/http_cli.h"
#include "win32/ui/controls.h"
#include "win32/ui/form.h"
#include "win32/ui/label.h"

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
  void HttpCli1HeaderData();
  void HttpCli1DocData(const char* buffer, int length);

  // Fetches url into the work folder under the URL's last path segment.
  // True when a whole answer with a 2xx status arrived and replaced the local
  // file; false, with the failure in the status label, otherwise (the local
  // file then stays as it was). EFCreateError when the local file cannot be
  // written, before anything has changed. With a check, a body that breaks
  // it is a failed transfer too.
  bool DownloadFile(const std::string& url, const TBodyCheck* check = nullptr);
  // Fetches url unless its local file exists with the expected fingerprint;
  // then only a status line says so.
  void DownloadIfChanged(const std::string& url, const std::string& fingerprint);
  // The 10-digit fingerprint of a file, under the hourglass cursor.
  std::string FileFingerprint(const std::wstring& path);
  // Interprets the lines of the update information file loaded for this run.
  void RunUpdateScript();

  // Signed update information (a build with a publisher's key).
  // Fetches the signature of the update information file just fetched to
  // path from url, checks it and the file's serial, and loads the lines.
  // False, with the reason in the status log and a box for the player, when
  // the file is refused; nothing is loaded then.
  bool LoadSignedScript(const std::wstring& path, const std::string& url);
  // What the update information file's own download must be.
  const TBodyCheck* UpdateInformationCheck() const;
  // Whether an existing local file need not be fetched again: its fingerprint
  // unsigned, its size and SHA-256 signed.
  bool LocalFileIsCurrent(const std::wstring& local, const std::string& url, const std::string& fingerprint);
  // Whether a start command's file may be started, by the same rule.
  bool StartFileMatches(const std::wstring& path, const TUpdateCommand& command);
  // What a download line's body must be: nothing unsigned, its SUM line signed.
  std::optional<TBodyCheck> DownloadCheckOf(const std::string& url) const;

  TButton GetButton;
  TButton AbortButton;
  TLabel InfoLabel;
  TMemo CmdMemo;
  TMemo StsMemo;
  TLabel Label1;
  TButton CloseButton;
  THttpCli HttpCli1;
  TSecHash SecHash1;

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  void CreateControls();
  void OnCommand(int id);
  int DefaultButtonId() const;
  std::wstring CurrentDateTimeText() const;
  std::wstring LocalFileOf(const std::string& url) const;
  void LoadScript(const std::wstring& path);
  void ShowScript(std::vector<std::string> lines);
  std::optional<uint64_t> ReadAcceptedSerial(const std::wstring& path);
  void RecordAcceptedSerial(const std::wstring& path, uint64_t serial);
  void RunMessageCommand(const TUpdateCommand& command);
  void RunStartCommand(const TUpdateCommand& command);

  std::wstring FWorkDir;
  // The lines of the update information file, as bytes; CmdMemo shows them.
  std::vector<std::string> FCmdLines;
  // The SUM and VER lines of the run's signed update information.
  std::optional<TSignedUpdateLines> FSignedLines;
  std::wstring short_date_format_;
  LocaleTimeFormat time_format_;
};

}  // namespace gs
