// The game starter's one window: start, abort and close buttons, the status
// label and the status log, and the hidden list of update lines. Everything
// the program does after start-up runs in its event handlers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/application_wait.h"
#include "app/build_settings.h"
#include "app/download_leftovers.h"
#include "app/http_transfer.h"
#include "app/shell_starter.h"
#include "app/work_folder_downloads.h"
#include "app/work_folder_files.h"
#include "core/date_time_text.h"
#include "digest/sec_hash.h"
#include "digest/work_wait.h"
#include "run/download_fetcher.h"
#include "run/proxy_policy.h"
#include "run/run_clock.h"
#include "run/update_run.h"
#include "run/update_view.h"
#include "update_info/content_check_stream.h"
#include "win32/sockets/http_cli.h"
#include "win32/sockets/system_proxy.h"
#include "win32/ui/controls.h"
#include "win32/ui/form.h"
#include "win32/ui/label.h"

namespace gs {

// The window is the update run's view, shows its transfers, and holds the
// run's one wait, which serves the threads that read files, the proxy's
// look-ups and the transfers; the run and its fetcher decide.
class TMainForm : public TForm, private TUpdateView, private TTransferView, private TWorkWait {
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
  void AddStatus(const std::wstring& text) override;

  // The folder of the program's executable, ending in a backslash.
  const std::wstring& WorkDir() const { return FWorkDir; }

  // Event handlers.
  void FormCreate();
  // Runs the update run.
  void GetButtonClick();
  void CloseButtonClick();
  void AbortButtonClick();
  // The label follows the transfer the run waits for: a "." for each header
  // line, the count received after each block of body.
  void HttpCli1HeaderData();
  void HttpCli1DocData(int64_t received);

  // Fetches url into the work folder under the URL's last path segment.
  // True when a whole answer with a 2xx status arrived and replaced the local
  // file; false, with the failure in the status label, otherwise (the local
  // file then stays as it was). EFCreateError when the local file cannot be
  // written, before anything has changed. With a check, a body that breaks
  // it is a failed transfer too.
  bool DownloadFile(const std::string& url, const TBodyCheck* check = nullptr);
  // Fetches url unless its local file exists and is current; then only a
  // status line says so.
  void DownloadIfChanged(const std::string& url, const std::string& fingerprint);
  // The 10-digit fingerprint of a file, under the hourglass cursor.
  std::string FileFingerprint(const std::wstring& path);
  // Interprets the lines of the update information file loaded for this run.
  void RunUpdateScript();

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

  // The update run's view: the status log, the hidden list of lines, the
  // modal boxes.
  bool Confirm(const std::wstring& text) override;
  void ShowMessage(const std::wstring& text) override;
  void ClearStatus() override;
  void ShowScript(const std::vector<std::wstring>& lines) override;
  // The fetcher's transfers and pauses: the buttons and the status label.
  void TransferBegins(const std::wstring& text) override;
  void TransferEnds() override;
  void PauseBegins() override;
  void PauseEnds() override;
  void ShowLabel(const std::wstring& text) override;
  void ShowHeaderLine() override { HttpCli1HeaderData(); }
  void ShowReceived(int64_t count) override { HttpCli1DocData(count); }
  // The run's one wait, for digests, proxy look-ups and transfers: the
  // window repaints and answers, the start button is off; once the window is
  // closed the wait may be given up.
  bool WaitUntil(const std::function<bool()>& done, TOnToldToEnd on_told_to_end) override;
  bool ToldToEnd() const override;
  // Wakes WaitUntil; called on a worker thread.
  void WakeWait();
  // Begins reading the system's proxy settings for the next run.
  void BeginProxyRefresh();

  TApplicationWait FApplicationWait;
  std::wstring FWorkDir;
  std::wstring FShortDateFormat;
  TLocaleTimeFormat FTimeFormat;
  TWorkFolderFiles FFiles;
  TShellStarter FStarter;
  // The proxy Windows is set to use, read once per run; the window's wait
  // serves its look-ups.
  TSystemProxySource FProxySource;
  TSteadyRunClock FClock;
  TProxyPolicy FProxy;
  THttpTransfer FTransfer{HttpCli1, FProxy};
  // The run's transfers, several at once; the window's own client is the
  // first of them.
  THttpTransferMaker FTransferMaker{FTransfer, *this, FProxy};
  TTransferPool FTransfers{FTransferMaker, kConnectionsPerServer};
  TWorkFolderDownloads FDownloads;
  // Made once the work folder is known.
  std::optional<TWorkFolderLeftovers> FLeftovers;
  std::optional<TDownloadFetcher> FFetcher;
  std::optional<TUpdateRun> FUpdateRun;
};

}  // namespace gs
