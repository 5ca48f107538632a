// File download of the main window: fetching a URL into the work folder,
// with the buttons, the status label and the abort button following it.
#include <windows.h>

#include <optional>

#include "app/download_leftovers.h"
#include "app/download_try.h"
#include "app/main_form.h"
#include "core/exceptions.h"
#include "core/system/shift_jis_text.h"
#include "run/transfer_texts.h"
#include "win32/system/replacing_file.h"
#include "win32/ui/application.h"

namespace gs {
namespace {

// The pause before a broken transfer is continued within the run.
constexpr ULONGLONG kRetryPauseMs = 1000;

}  // namespace

bool TMainForm::DownloadFile(const std::string& url, const TBodyCheck* check) {
  return FUpdateRun->DownloadFile(url, check);
}

void TMainForm::DownloadIfChanged(const std::string& url, const std::string& fingerprint) {
  FUpdateRun->DownloadIfChanged(url, fingerprint);
}

TFetchResult TMainForm::Fetch(const TFetchRequest& request) {
  HttpCli1.URL = request.url;
  // A name that can't be written fails before anything has changed.
  EnsureFileCanBeCreated(request.local);
  PrepareProxy(request.url);
  TDownloadTry attempt(request);
  attempt.TakeKeptBytes();
  HttpCli1.Range = attempt.Range();
  HttpCli1.RcvdStream = &attempt.Stream();
  // Why the try gave its transfer up at a header, shown after the status.
  std::optional<std::wstring> given_up_text;
  HttpCli1.OnHeaderEnd = [&] {
    const std::optional<std::wstring> reason = attempt.AnswerHeader(HttpCli1.Answer());
    if (!reason) return;
    given_up_text = TransferFailureText(HttpCli1.StatusCode(), *reason);
    HttpCli1.Abort();
  };
  GetButton.SetEnabled(false);
  AbortButton.SetEnabled(true);
  InfoLabel.SetCaption(ReceivingText(attempt.Range()));
  // On every way out: buttons back, then the stream and the try's settings
  // let go. The try itself goes last; unless committed or kept it takes its
  // partial file along.
  struct TTransferEnd {
    TMainForm& form;
    ~TTransferEnd() {
      form.GetButton.SetEnabled(true);
      form.AbortButton.SetEnabled(false);
      form.HttpCli1.RcvdStream = nullptr;
      form.HttpCli1.Range.reset();
      form.HttpCli1.OnHeaderEnd = nullptr;
    }
  } transfer_end{*this};
  const TFetchResult result = Receive(attempt);
  if (given_up_text) return ShowFailure(result.end, *given_up_text);
  return result;
}

TFetchResult TMainForm::Receive(TDownloadTry& attempt) {
  const TTransferOutcome outcome = HttpCli1.Transfer();
  const TTryEnd end = attempt.Judge(outcome, ToldToEnd());
  const int64_t size = attempt.Size();
  try {
    attempt.Carry(end.fate);
  } catch (const EInOutError& error) {
    // The last piece of the body did not fit, or the local file could not be
    // replaced: a failed transfer like any other, the local file as it was.
    return ShowFailure(TFetchEnd::kFailed, TransferFailureText(outcome.status_code, error.Message()));
  }
  if (end.end != TFetchEnd::kWritten) return ShowFailure(end.end, TryFailureText(outcome, attempt.ContentMismatch()));
  InfoLabel.SetCaption(ReceivedText(size));
  return {TFetchEnd::kWritten, attempt.Digests(), {}};
}

TFetchResult TMainForm::ShowFailure(TFetchEnd end, const std::wstring& text) {
  InfoLabel.SetCaption(text);
  return {end, std::nullopt, text};
}

void TMainForm::PrepareProxy(const std::string& url) {
  FProxy.Prepare(SplitUrl(url));
}

bool TMainForm::PauseBeforeRetry() {
  FRetryAborted = false;
  AbortButton.SetEnabled(true);
  const ULONGLONG until = GetTickCount64() + kRetryPauseMs;
  const bool waited =
      WaitUntil([&] { return FRetryAborted || GetTickCount64() >= until; }, TOnToldToEnd::GiveUp);
  AbortButton.SetEnabled(false);
  return waited && !FRetryAborted && !ToldToEnd();
}

void TMainForm::RemoveLeftovers(const std::vector<std::string>& named_urls) {
  TWorkFolderLeftovers folder(FWorkDir);
  RemoveDownloadLeftovers(folder, named_urls);
}

void TMainForm::HttpCli1HeaderData() { InfoLabel.SetCaption(InfoLabel.Caption() + L"."); }

void TMainForm::HttpCli1DocData(const char*, int) {
  InfoLabel.SetCaption(ReceivedSoFarText(HttpCli1.RcvdCount()));
}

void TMainForm::AbortButtonClick() {
  FRetryAborted = true;
  HttpCli1.Abort();
}

}  // namespace gs
