// A download line's file built from its local file, an old version, by the
// chunk index of the new one: the index is fetched (capped) and checked by
// its CHK line's SHA-256, the local file cut into chunks by the index's
// rule (or its chunks taken from the read that checked it, when that read
// cut it by the same rule), and the new file written into the URL's
// partial file from its start to its end, the chunks the local file has
// copied from it and the missing byte ranges fetched from the line's URL,
// one single-range request after another on the line's transfer, each
// answer a 206 of exactly the range asked. The result is checked like any
// download and replaces the local file in one rename; until then the local
// file is only read.
//
// When a build cannot help or goes wrong (no index to use, a local file that
// cannot be read, more than half of the file missing, an answer that is not
// the range asked for, a file on the server that changed, a result that
// fails its check) it ends with kWholeInstead and the reason, and the line
// asks for the whole body. The partial file's description says that it is
// built so: a build that broke off is continued, within the run or by a
// later one, from the partial file's size on.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "delta/chunk_index.h"
#include "delta/delta_plan.h"
#include "digest/digesting_stream.h"
#include "digest/work_wait.h"
#include "run/download_files.h"
#include "run/file_fetcher.h"
#include "run/partial_files.h"
#include "run/transfer.h"
#include "run/transfer_view.h"
#include "update_info/content_check_stream.h"

namespace gs {

struct TDeltaParts {
  // The line's transfer: the index and every range come over it in turn.
  TTransfer& transfer;
  TDownloadFiles& files;
  TTransferView& view;
  TWorkWait& wait;
};

class TDeltaBuild {
 public:
  // request.delta is set; the local file exists.
  TDeltaBuild(const TFetchRequest& request, const TDeltaParts& parts);
  ~TDeltaBuild();
  TDeltaBuild(const TDeltaBuild&) = delete;
  TDeltaBuild& operator=(const TDeltaBuild&) = delete;

  // Builds the file: kWritten, kFailed (shown on the label; what was built
  // is kept for a later run when it can be continued), kPartKept (the build
  // broke off after bytes came and may be continued at once) or
  // kWholeInstead. nullopt when the partial file holds a part of the whole
  // body, which the line continues as usual.
  std::optional<TFetchResult> Run();
  // The player's abort: ends the transfer or the cutting under way; what was
  // built stays for the next run.
  void Abort();

 private:
  std::optional<TPartialInfo> StoredInfo();
  // Fetches, checks and reads the index; a result when it cannot be used.
  std::optional<TFetchResult> TakeIndex();
  // The local file's chunks: those the request hands, when they fit the
  // index's rule and the file, else cut on a thread of its own while the
  // run waits; a result when it cannot.
  std::optional<TFetchResult> CutLocalFile();
  std::optional<TFetchResult> Build();
  std::optional<TFetchResult> Copy(uint64_t from, uint64_t length);
  std::optional<TFetchResult> FetchRange(uint64_t from, uint64_t length);
  TFetchResult Finish();
  // Runs one transfer through the wait.
  TTransferOutcome Receive(const TTransferStart& start);
  bool Aborted() const { return aborted_ || parts_.wait.ToldToEnd(); }

  TReceiveStream& Built() { return checked_ ? static_cast<TReceiveStream&>(*checked_) : *digesting_; }
  TFileDigests Digests() const;
  void Describe();
  void ForgetDescription();
  // What was built stays for a later try.
  void KeepBuilt();
  TFetchResult WholeInstead(const std::wstring& reason);
  TFetchResult Failed(TFetchEnd end, const std::wstring& text);

  const TFetchRequest& request_;
  TDeltaParts parts_;
  const std::wstring partial_path_;
  const std::wstring info_path_;
  std::string index_hex_;
  bool continues_ = false;
  std::optional<std::string> validator_;
  std::optional<TChunkIndex> index_;
  std::unique_ptr<TSourceFile> source_;
  std::vector<TChunk> old_chunks_;
  std::unique_ptr<TPartialFile> file_;
  std::optional<TDigestingStream> digesting_;
  std::optional<TContentCheckStream> checked_;
  bool described_ = false;
  int64_t fetched_ = 0;  // bytes of ranges fetched in this try
  bool transfer_running_ = false;
  bool aborted_ = false;
  // The cutting of the local file.
  std::thread cutter_;
  std::atomic<bool> cut_done_{false};
  std::atomic<bool> stop_cutting_{false};
  std::optional<std::wstring> cut_failure_;
};

// Why a build from chunks was not made or not used, for the status log.
inline constexpr wchar_t kDeltaMostlyChangedText[] = L"変更がファイルの半分を超えています";
inline constexpr wchar_t kDeltaIndexMismatchText[] = L"チャンク索引が CHK 行と一致しません";
inline constexpr wchar_t kDeltaIndexNotSumText[] = L"チャンク索引が SUM 行と一致しません";
inline constexpr wchar_t kDeltaLocalUnreadableText[] = L"手元のファイルを読めません";
inline constexpr wchar_t kDeltaNoRangesText[] = L"サーバが範囲指定に応じません";
inline constexpr wchar_t kDeltaServerFileChangedText[] = L"サーバのファイルが変わりました";
inline constexpr wchar_t kDeltaNotTheRangeText[] = L"範囲の応答が要求と一致しません";
inline constexpr wchar_t kDeltaBuiltMismatchText[] = L"組み立てたファイルが一致しません";

}  // namespace gs
