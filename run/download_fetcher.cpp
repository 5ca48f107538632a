#include "run/download_fetcher.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "core/exceptions.h"
#include "run/ahead_lines.h"
#include "run/delta_build.h"
#include "run/download_attempt.h"
#include "run/partial_files.h"
#include "run/transfer_texts.h"

namespace gs {
namespace {

// How a transfer ends once the program has been told to end.
const TTransferOutcome kAbortedOutcome{TTransferEnd::kAborted, 404, "Connection aborted on request", {}};

// On every way out of a transfer that has begun, the buttons come back.
struct TTransferEndGuard {
  TTransferView& view;
  bool begun = false;
  ~TTransferEndGuard() {
    if (begun) view.TransferEnds();
  }
};

}  // namespace

// A download line that may go ahead, and its transfer once started.
struct TDownloadFetcher::TAhead {
  std::unique_ptr<TAheadCandidate> candidate;
  std::string server;       // ServerOfUrl of its URL
  bool route_known = false;  // its server's route is known
  bool passed_over = false;  // its file need not, or cannot, be fetched ahead
  std::unique_ptr<TDownloadTry> attempt;
  TTransferStart start;
  TTransfer* transfer = nullptr;  // while its transfer runs
  std::optional<TTransferOutcome> outcome;
  bool given_up = false;  // aborted at its header by the try
  bool shown = false;     // its line waits for it: the label follows it
  bool ended_while_shown = false;
  bool foreseen = false;  // its files were told it will start

  bool Started() const { return attempt != nullptr; }
};

TDownloadFetcher::TDownloadFetcher(const TFetcherParts& parts) : parts_(parts) {}

TDownloadFetcher::~TDownloadFetcher() = default;

TFetchResult TDownloadFetcher::Fetch(const TFetchRequest& request) {
  TAhead* ahead = TakeUpAhead(request);
  // A name that can't be written fails before anything has changed; one
  // that went ahead was checked as its transfer started.
  if (!ahead) parts_.files.EnsureCanBeCreated(request.local);
  TTransferEndGuard transfer_end{parts_.view};
  if (ahead) {
    std::optional<TFetchResult> result = ReceiveAhead(*ahead, transfer_end.begun);
    ahead->attempt.reset();
    if (result) return std::move(*result);
  }
  TTransfer* transfer = LineTransfer(request.url);
  if (!transfer) throw EInOutError(0, L"no transfer free");
  struct TRelease {
    TDownloadFetcher& fetcher;
    ~TRelease() { fetcher.ReleaseLineTransfer(); }
  } release{*this};
  if (request.delta) {
    if (transfer_end.begun) {
      parts_.view.ShowLabel(kDeltaPreparingText);
    } else {
      parts_.view.TransferBegins(kDeltaPreparingText);
      transfer_end.begun = true;
    }
    TDeltaBuild build(request, {*transfer, parts_.files, parts_.view, parts_.wait});
    delta_build_ = &build;
    std::optional<TFetchResult> result = build.Run();
    delta_build_ = nullptr;
    if (result) return std::move(*result);
  }
  transfer->Prepare(request.url);
  TDownloadTry attempt(request, parts_.files);
  attempt.TakeKeptBytes();
  // Why the try gave its transfer up at a header, shown after the status.
  std::optional<std::wstring> given_up_text;
  TTransferStart start{request.url, attempt.Range(), &attempt.Stream(), [&](const TResponseParser& answer) {
                         const std::optional<std::wstring> reason = attempt.AnswerHeader(answer);
                         if (!reason) return;
                         given_up_text = TransferFailureText(answer.StatusCode(), *reason);
                         transfer->Abort();
                       },
                       [this] { parts_.view.ShowHeaderLine(); },
                       [this](int64_t received) { parts_.view.ShowReceived(received); }};
  // A transfer ahead that failed while its line waited for it is tried
  // again under the same buttons, the label starting afresh.
  if (transfer_end.begun) {
    parts_.view.ShowLabel(ReceivingText(attempt.Range()));
  } else {
    parts_.view.TransferBegins(ReceivingText(attempt.Range()));
    transfer_end.begun = true;
  }
  const TFetchResult result = Receive(attempt, start);
  if (given_up_text) return ShowFailure(result.end, *given_up_text);
  return result;
}

TTransfer* TDownloadFetcher::LineTransfer(const std::string& url) {
  if (!parts_.pool) return line_transfer_ = &parts_.transfer;
  // The line's own transfer comes first: while the pool has none free, the
  // transfer ahead for the latest line gives its connection up; its part is
  // kept and its line fetches it.
  Pump(false);
  line_transfer_ = parts_.pool->Acquire(url);
  while (!line_transfer_ && GiveUpLatestAhead(url)) line_transfer_ = parts_.pool->Acquire(url);
  return line_transfer_;
}

bool TDownloadFetcher::GiveUpLatestAhead(const std::string& url) {
  const std::string server = ServerOfUrl(url);
  for (const bool same_server : {true, false}) {
    for (size_t at = std::min(started_end_, ahead_.size()); at-- > reached_;) {
      TAhead& ahead = *ahead_[at];
      if (!ahead.transfer || (same_server && ahead.server != server)) continue;
      ahead.transfer->Abort();
      CollectAhead(ahead);
      return true;
    }
  }
  return false;
}

void TDownloadFetcher::ReleaseLineTransfer() {
  if (parts_.pool && line_transfer_) parts_.pool->Release(*line_transfer_);
  line_transfer_ = nullptr;
}

TFetchResult TDownloadFetcher::Receive(TDownloadTry& attempt, const TTransferStart& start) {
  TTransfer& transfer = *line_transfer_;
  transfer.Start(start);
  // Once the program has been told to end, every transfer ends as aborted;
  // on loopback it could otherwise finish within the first pass.
  if (parts_.wait.ToldToEnd()) transfer.Abort();
  if (!parts_.wait.WaitUntil(
          [&] {
            Pump();
            return transfer.Ended();
          },
          TOnToldToEnd::GiveUp)) {
    transfer.Abort();
  }
  return Conclude(attempt, transfer.Finish());
}

TFetchResult TDownloadFetcher::Conclude(TDownloadTry& attempt, const TTransferOutcome& outcome) {
  const TTryEnd end = attempt.Judge(outcome, parts_.wait.ToldToEnd());
  const int64_t size = attempt.Size();
  try {
    if (end.fate == TPartialFate::kCommit) AwaitFlush(attempt);
    attempt.Carry(end.fate);
  } catch (const EInOutError& error) {
    // The last piece of the body did not fit, or the local file could not be
    // replaced: a failed transfer like any other, the local file as it was.
    return ShowFailure(TFetchEnd::kFailed, TransferFailureText(outcome.status_code, error.Message()));
  }
  if (end.end != TFetchEnd::kWritten) return ShowFailure(end.end, TryFailureText(outcome, attempt.ContentMismatch()));
  parts_.view.ShowLabel(ReceivedText(size));
  return {TFetchEnd::kWritten, attempt.Digests(), {}, attempt.CommittedStamp()};
}

void TDownloadFetcher::AwaitFlush(TDownloadTry& attempt) {
  attempt.StartFlush();
  // The body is whole and will be committed: a close meanwhile still lets
  // the disk finish.
  parts_.wait.WaitUntil(
      [&] {
        Pump();
        return attempt.FlushDone();
      },
      TOnToldToEnd::GoOn);
}

TFetchResult TDownloadFetcher::ShowFailure(TFetchEnd end, const std::wstring& text) {
  parts_.view.ShowLabel(text);
  return {end, std::nullopt, text};
}

bool TDownloadFetcher::PauseBeforeRetry() {
  pause_aborted_ = false;
  parts_.view.PauseBegins();
  const TRunClock::TTime until = parts_.clock.Now() + kRetryPause;
  const bool waited = parts_.wait.WaitUntil(
      [&] {
        Pump();
        return pause_aborted_ || parts_.clock.Now() >= until;
      },
      TOnToldToEnd::GiveUp);
  parts_.view.PauseEnds();
  return waited && !pause_aborted_ && !parts_.wait.ToldToEnd();
}

void TDownloadFetcher::RemoveLeftovers(const std::vector<std::string>& named_urls) {
  RemoveDownloadLeftovers(parts_.leftovers, named_urls);
}

void TDownloadFetcher::Abort() {
  pause_aborted_ = true;
  if (delta_build_) delta_build_->Abort();
  (line_transfer_ ? *line_transfer_ : parts_.transfer).Abort();
  AbortAhead();
  ahead_stopped_ = true;
}

void TDownloadFetcher::GoAhead(std::vector<std::unique_ptr<TAheadCandidate>> lines) {
  EndAhead();
  if (!parts_.pool) return;
  for (std::unique_ptr<TAheadCandidate>& line : lines) {
    ahead_.push_back(std::make_unique<TAhead>());
    ahead_.back()->server = ServerOfUrl(line->request.url);
    ahead_.back()->candidate = std::move(line);
  }
}

void TDownloadFetcher::EndAhead() {
  for (std::unique_ptr<TAhead>& ahead : ahead_) DropAhead(*ahead);
  ahead_.clear();
  reached_ = 0;
  started_end_ = 0;
  ahead_stopped_ = false;
  if (parts_.pool) parts_.pool->CloseIdle();
}

TDownloadFetcher::TAhead* TDownloadFetcher::TakeUpAhead(const TFetchRequest& request) {
  for (size_t at = reached_; at < ahead_.size(); ++at) {
    const TFetchRequest& planned = ahead_[at]->candidate->request;
    if (planned.url != request.url || planned.local != request.local) continue;
    // The lines in between are past: none of them went ahead to be taken up.
    for (size_t past = reached_; past < at; ++past) DropAhead(*ahead_[past]);
    reached_ = at + 1;
    if (ahead_[at]->Started()) return ahead_[at].get();
    // Whatever its files made ready serves the line's own transfer.
    ahead_[at]->foreseen = false;
    return nullptr;
  }
  return nullptr;
}

std::optional<TFetchResult> TDownloadFetcher::ReceiveAhead(TAhead& ahead, bool& begun) {
  // Taken up, it is the line's own: the pump no longer looks after it.
  const auto collect = [&] {
    if (ahead.transfer && ahead.transfer->Ended()) CollectAhead(ahead);
    return !ahead.transfer;
  };
  if (collect() && !parts_.wait.ToldToEnd() && !Succeeded(ahead)) {
    // It failed before its line: nothing of it is shown.
    DropAhead(ahead);
    return std::nullopt;
  }
  parts_.view.TransferBegins(ReceivingText(ahead.attempt->Range()));
  begun = true;
  ahead.shown = true;
  if (!parts_.wait.WaitUntil(
          [&] {
            Pump();
            return collect();
          },
          TOnToldToEnd::GiveUp)) {
    AbortAhead();
    if (ahead.transfer) ahead.transfer->Abort();
    collect();
  }
  if (parts_.wait.ToldToEnd()) {
    // Every transfer of the run ends as aborted once the program has been
    // told to end, also one that had ended ahead.
    return Conclude(*ahead.attempt, kAbortedOutcome);
  }
  const bool aborted_at_its_line = ahead.ended_while_shown && ahead.outcome->end == TTransferEnd::kAborted;
  if (Succeeded(ahead) || (!ahead.given_up && aborted_at_its_line)) return Conclude(*ahead.attempt, *ahead.outcome);
  // It failed before its line: what it kept stays as for any try, and the
  // line fetches as if nothing had gone ahead, its failure its own.
  DropAhead(ahead);
  return std::nullopt;
}

bool TDownloadFetcher::Succeeded(const TAhead& ahead) {
  return !ahead.given_up && ahead.outcome && ahead.outcome->end == TTransferEnd::kWholeBody;
}

void TDownloadFetcher::Pump(bool may_start) {
  const size_t started_end = std::min(started_end_, ahead_.size());
  for (size_t at = reached_; at < started_end; ++at) {
    TAhead& ahead = *ahead_[at];
    if (ahead.transfer && ahead.transfer->Ended()) CollectAhead(ahead);
  }
  if (parts_.wait.ToldToEnd()) AbortAhead();
  if (!may_start || ahead_stopped_ || parts_.wait.ToldToEnd()) return;
  size_t outstanding = 0;
  for (size_t at = reached_; at < started_end; ++at) outstanding += ahead_[at]->Started() ? 1 : 0;
  // Checks and routes without a result yet are asked again at the next
  // pass; a few beyond the window are enough to keep the connections busy,
  // and so are a few lines whose server has no connection free: the pass
  // costs the same for a site of ten files and one of ten thousand.
  size_t unknown = 0;
  size_t waiting_for_connections = 0;
  std::vector<const std::string*> full_servers;
  for (size_t at = reached_; at < ahead_.size() && outstanding < kMaxAhead && unknown < kMaxAhead &&
                             waiting_for_connections < kMaxAhead;
       ++at) {
    TAhead& ahead = *ahead_[at];
    if (ahead.Started() || ahead.passed_over) continue;
    const auto full = [&](const std::string* server) { return *server == ahead.server; };
    if (std::any_of(full_servers.begin(), full_servers.end(), full)) {
      ++waiting_for_connections;
      continue;
    }
    const std::optional<bool> must_fetch = ahead.candidate->must_fetch();
    if (!must_fetch) {
      ++unknown;
      continue;
    }
    if (!*must_fetch) {
      ahead.passed_over = true;
      continue;
    }
    // A route still being looked up holds its line back, never the line
    // shown nor the lines after it.
    if (!ahead.route_known) ahead.route_known = !parts_.routes || parts_.routes->RouteKnown(ahead.candidate->request.url);
    if (!ahead.route_known) {
      ++unknown;
      continue;
    }
    TTransfer* transfer = parts_.pool->Acquire(ahead.candidate->request.url);
    if (!transfer) {
      full_servers.push_back(&ahead.server);
      ++waiting_for_connections;
      continue;
    }
    StartAhead(ahead, *transfer);
    if (!ahead.Started()) continue;
    ++outstanding;
    started_end_ = std::max(started_end_, at + 1);
  }
  ForeseeNext();
}

void TDownloadFetcher::ForeseeNext() {
  size_t foreseen = 0;
  for (size_t at = reached_; at < ahead_.size() && foreseen < kMaxForeseen; ++at) {
    TAhead& ahead = *ahead_[at];
    if (ahead.Started() || ahead.passed_over) continue;
    if (!ahead.foreseen) {
      // Only the next lines to start: the first whose check has no answer
      // yet ends the look.
      const std::optional<bool> must_fetch = ahead.candidate->must_fetch();
      if (!must_fetch) return;
      if (!*must_fetch) {
        ahead.passed_over = true;
        continue;
      }
      const TFetchRequest& request = ahead.candidate->request;
      parts_.files.Foresee(request.local, PartialFilePath(request.local, request.url));
      ahead.foreseen = true;
    }
    ++foreseen;
  }
}

void TDownloadFetcher::StartAhead(TAhead& ahead, TTransfer& transfer) {
  const TFetchRequest& request = ahead.candidate->request;
  try {
    parts_.files.EnsureCanBeCreated(request.local);
    ahead.attempt = std::make_unique<TDownloadTry>(request, parts_.files);
    ahead.foreseen = false;  // what was made ready is the try's now
    ahead.attempt->TakeKeptBytes();
  } catch (const Exception&) {
    // Its line meets the same fault and tells it.
    ahead.attempt.reset();
    ahead.passed_over = true;
    Unforesee(ahead);
    parts_.pool->Release(transfer);
    return;
  }
  TAhead* self = &ahead;
  ahead.transfer = &transfer;
  ahead.start = TTransferStart{request.url, ahead.attempt->Range(), &ahead.attempt->Stream(),
                               [this, self](const TResponseParser& answer) {
                                 if (!self->attempt->AnswerHeader(answer)) return;
                                 self->given_up = true;
                                 self->transfer->Abort();
                               },
                               [this, self] {
                                 if (self->shown) parts_.view.ShowHeaderLine();
                               },
                               [this, self](int64_t received) {
                                 if (self->shown) parts_.view.ShowReceived(received);
                               }};
  transfer.Start(ahead.start);
}

void TDownloadFetcher::CollectAhead(TAhead& ahead) {
  ahead.outcome = ahead.transfer->Finish();
  ahead.ended_while_shown = ahead.shown;
  parts_.pool->Release(*ahead.transfer);
  ahead.transfer = nullptr;
  // A whole body goes to the disk while earlier lines are still shown.
  if (Succeeded(ahead)) ahead.attempt->StartFlush();
}

void TDownloadFetcher::AbortAhead() {
  for (size_t at = reached_; at < std::min(started_end_, ahead_.size()); ++at) {
    TAhead& ahead = *ahead_[at];
    if (!ahead.transfer) continue;
    ahead.transfer->Abort();
    CollectAhead(ahead);
  }
}

void TDownloadFetcher::Unforesee(TAhead& ahead) {
  if (!ahead.foreseen) return;
  ahead.foreseen = false;
  parts_.files.Unforesee(ahead.candidate->request.local);
}

void TDownloadFetcher::DropAhead(TAhead& ahead) {
  if (!ahead.Started()) Unforesee(ahead);
  if (ahead.transfer) {
    ahead.transfer->Abort();
    CollectAhead(ahead);
  }
  if (!ahead.attempt) return;
  try {
    const TTryEnd end = ahead.attempt->Judge(ahead.outcome.value_or(kAbortedOutcome), true);
    // Its line never came: a whole body is not put in place of the file.
    ahead.attempt->Carry(end.fate == TPartialFate::kCommit ? TPartialFate::kDiscard : end.fate);
  } catch (const Exception&) {
    // What is left over is swept at the end of a run.
  }
  ahead.attempt.reset();
}

}  // namespace gs
