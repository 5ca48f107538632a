// The update run's fetcher: one transfer of a URL into a file of the work
// folder, with what its end means for the file (run/download_attempt.h),
// the pause before a broken transfer is continued, and the sweep of what
// downloads leave. With a pool of transfers it also fetches the files of
// later download lines ahead, into their partial files, while the run waits
// at a line: each line still takes up its own transfer at its turn, shows it
// and replaces its local file then. It decides; the transfers move the
// bytes, the files keep them, the view shows, and the run's one wait keeps
// the window live.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "digest/work_wait.h"
#include "run/download_files.h"
#include "run/download_leftovers.h"
#include "run/file_fetcher.h"
#include "run/run_clock.h"
#include "run/transfer.h"
#include "run/transfer_pool.h"
#include "run/transfer_routes.h"
#include "run/transfer_view.h"

namespace gs {

class TDeltaBuild;
class TDownloadTry;

struct TFetcherParts {
  // The one transfer, without a pool.
  TTransfer& transfer;
  TDownloadFiles& files;
  TLeftoverFolder& leftovers;
  TTransferView& view;
  const TRunClock& clock;
  TWorkWait& wait;
  // With a pool, every transfer comes from it, and lines go ahead.
  TTransferPool* pool = nullptr;
  // The route of each transfer ahead, known before it starts (the line's
  // own transfer prepares its own); without them every route counts as
  // known.
  TTransferRoutes* routes = nullptr;
};

class TDownloadFetcher : public TFileFetcher {
 public:
  // The pause before a broken transfer is continued within the run.
  static constexpr std::chrono::milliseconds kRetryPause{1000};
  // Transfers started ahead and not yet taken up by their lines, at most:
  // files finished ahead wait with their partial file open.
  static constexpr size_t kMaxAhead = 32;
  // Lines whose files are made ready before their transfers start
  // (TDownloadFiles::Foresee), at most: as many as a server's connections.
  static constexpr size_t kMaxForeseen = 6;

  explicit TDownloadFetcher(const TFetcherParts& parts);
  ~TDownloadFetcher() override;

  TFetchResult Fetch(const TFetchRequest& request) override;
  bool PauseBeforeRetry() override;
  void RemoveLeftovers(const std::vector<std::string>& named_urls) override;
  void GoAhead(std::vector<std::unique_ptr<TAheadCandidate>> lines) override;
  void EndAhead() override;

  // The player's abort: ends the transfer or the pause under way and every
  // transfer ahead; no more start ahead in this run.
  void Abort();

 private:
  struct TAhead;

  // The line's own transfer: from the pool, a transfer ahead giving its
  // connection up when none is free.
  TTransfer* LineTransfer(const std::string& url);
  // Aborts the transfer ahead of the latest line, of url's server first;
  // false when none runs.
  bool GiveUpLatestAhead(const std::string& url);
  void ReleaseLineTransfer();
  // Runs the try's transfer through the wait and carries out its end.
  TFetchResult Receive(TDownloadTry& attempt, const TTransferStart& start);
  TFetchResult ShowFailure(TFetchEnd end, const std::wstring& text);
  // Carries out the end of a try whose transfer has ended with outcome.
  TFetchResult Conclude(TDownloadTry& attempt, const TTransferOutcome& outcome);
  // Before a commit: the partial file's bytes on the disk, the wait live.
  void AwaitFlush(TDownloadTry& attempt);

  // Ahead: the candidate of request, past every candidate of earlier lines;
  // nullptr when it has none.
  TAhead* TakeUpAhead(const TFetchRequest& request);
  // Takes up the transfer started ahead for the line: nullopt when it did
  // not end with the line's result and the line is to fetch as usual.
  // begun: set once the buttons and the label show the transfer.
  std::optional<TFetchResult> ReceiveAhead(TAhead& ahead, bool& begun);
  // It ended with the whole body.
  static bool Succeeded(const TAhead& ahead);
  // During every wait: notes transfers ahead that ended and, unless
  // may_start is false, starts new ones.
  void Pump(bool may_start = true);
  // Has the files make ready the next lines that will start, in line order.
  void ForeseeNext();
  void StartAhead(TAhead& ahead, TTransfer& transfer);
  void CollectAhead(TAhead& ahead);
  void AbortAhead();
  // The try of a candidate not taken up, its transfer ended: its part kept
  // as for a transfer cut short.
  void DropAhead(TAhead& ahead);
  // Its files are told that what they made ready for it will not be used.
  void Unforesee(TAhead& ahead);

  TFetcherParts parts_;
  TTransfer* line_transfer_ = nullptr;
  // The line's build from chunks, while it runs.
  TDeltaBuild* delta_build_ = nullptr;
  // The abort button was pressed during the pause before a retry.
  bool pause_aborted_ = false;
  std::vector<std::unique_ptr<TAhead>> ahead_;
  size_t reached_ = 0;  // candidates before it are past their lines
  // Candidates from it on have never started: the passes over transfers
  // under way stop there, whatever the number of lines.
  size_t started_end_ = 0;
  bool ahead_stopped_ = false;
};

}  // namespace gs
