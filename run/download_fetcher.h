// The update run's fetcher: one transfer of a URL into a file of the work
// folder, with what its end means for the file (run/download_attempt.h),
// the pause before a broken transfer is continued, and the sweep of what
// downloads leave. It decides; the transfer moves the bytes, the files keep
// them, the view shows, and the run's one wait keeps the window live.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "digest/work_wait.h"
#include "run/download_files.h"
#include "run/download_leftovers.h"
#include "run/file_fetcher.h"
#include "run/run_clock.h"
#include "run/transfer.h"
#include "run/transfer_view.h"

namespace gs {

class TDownloadTry;

struct TFetcherParts {
  TTransfer& transfer;
  TDownloadFiles& files;
  TLeftoverFolder& leftovers;
  TTransferView& view;
  const TRunClock& clock;
  TWorkWait& wait;
};

class TDownloadFetcher : public TFileFetcher {
 public:
  // The pause before a broken transfer is continued within the run.
  static constexpr std::chrono::milliseconds kRetryPause{1000};

  explicit TDownloadFetcher(const TFetcherParts& parts) : parts_(parts) {}

  TFetchResult Fetch(const TFetchRequest& request) override;
  bool PauseBeforeRetry() override;
  void RemoveLeftovers(const std::vector<std::string>& named_urls) override;

  // The player's abort: ends the transfer or the pause under way.
  void Abort();

 private:
  // Runs the try's transfer through the wait and carries out its end.
  TFetchResult Receive(TDownloadTry& attempt, const TTransferStart& start);
  TFetchResult ShowFailure(TFetchEnd end, const std::wstring& text);

  TFetcherParts parts_;
  // The abort button was pressed during the pause before a retry.
  bool pause_aborted_ = false;
};

}  // namespace gs
