#include "run/download_fetcher.h"

#include <optional>

#include "core/exceptions.h"
#include "run/download_attempt.h"
#include "run/transfer_texts.h"

namespace gs {

TFetchResult TDownloadFetcher::Fetch(const TFetchRequest& request) {
  // A name that can't be written fails before anything has changed.
  parts_.files.EnsureCanBeCreated(request.local);
  parts_.transfer.Prepare(request.url);
  TDownloadTry attempt(request, parts_.files);
  attempt.TakeKeptBytes();
  // Why the try gave its transfer up at a header, shown after the status.
  std::optional<std::wstring> given_up_text;
  const TTransferStart start{request.url, attempt.Range(), &attempt.Stream(), [&](const TResponseParser& answer) {
                               const std::optional<std::wstring> reason = attempt.AnswerHeader(answer);
                               if (!reason) return;
                               given_up_text = TransferFailureText(answer.StatusCode(), *reason);
                               parts_.transfer.Abort();
                             }};
  parts_.view.TransferBegins(ReceivingText(attempt.Range()));
  // On every way out the buttons come back; the try goes after them and,
  // unless committed or kept, takes its partial file along.
  struct TTransferEnd {
    TTransferView& view;
    ~TTransferEnd() { view.TransferEnds(); }
  } transfer_end{parts_.view};
  const TFetchResult result = Receive(attempt, start);
  if (given_up_text) return ShowFailure(result.end, *given_up_text);
  return result;
}

TFetchResult TDownloadFetcher::Receive(TDownloadTry& attempt, const TTransferStart& start) {
  parts_.transfer.Start(start);
  // Once the program has been told to end, every transfer ends as aborted;
  // on loopback it could otherwise finish within the first pass.
  if (parts_.wait.ToldToEnd()) parts_.transfer.Abort();
  if (!parts_.wait.WaitUntil([&] { return parts_.transfer.Ended(); }, TOnToldToEnd::GiveUp)) {
    parts_.transfer.Abort();
  }
  const TTransferOutcome outcome = parts_.transfer.Finish();
  const TTryEnd end = attempt.Judge(outcome, parts_.wait.ToldToEnd());
  const int64_t size = attempt.Size();
  try {
    attempt.Carry(end.fate);
  } catch (const EInOutError& error) {
    // The last piece of the body did not fit, or the local file could not be
    // replaced: a failed transfer like any other, the local file as it was.
    return ShowFailure(TFetchEnd::kFailed, TransferFailureText(outcome.status_code, error.Message()));
  }
  if (end.end != TFetchEnd::kWritten) return ShowFailure(end.end, TryFailureText(outcome, attempt.ContentMismatch()));
  parts_.view.ShowLabel(ReceivedText(size));
  return {TFetchEnd::kWritten, attempt.Digests(), {}};
}

TFetchResult TDownloadFetcher::ShowFailure(TFetchEnd end, const std::wstring& text) {
  parts_.view.ShowLabel(text);
  return {end, std::nullopt, text};
}

bool TDownloadFetcher::PauseBeforeRetry() {
  pause_aborted_ = false;
  parts_.view.PauseBegins();
  const TRunClock::TTime until = parts_.clock.Now() + kRetryPause;
  const bool waited = parts_.wait.WaitUntil([&] { return pause_aborted_ || parts_.clock.Now() >= until; },
                                            TOnToldToEnd::GiveUp);
  parts_.view.PauseEnds();
  return waited && !pause_aborted_ && !parts_.wait.ToldToEnd();
}

void TDownloadFetcher::RemoveLeftovers(const std::vector<std::string>& named_urls) {
  RemoveDownloadLeftovers(parts_.leftovers, named_urls);
}

void TDownloadFetcher::Abort() {
  pause_aborted_ = true;
  parts_.transfer.Abort();
}

}  // namespace gs
