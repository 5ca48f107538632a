// One transfer of a URL into a file of the work folder, as the update run
// asks for it. TDownloadFetcher (run/download_fetcher.h) implements it over
// the window program's HTTP client, while the status label and the abort
// button follow the transfer.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/system/file_stamp.h"
#include "delta/chunking_input.h"
#include "digest/file_digests.h"
#include "update_info/chunk_index_lines.h"

#include "update_info/content_check_stream.h"

namespace gs {

struct TFetchRequest {
  TFetchRequest(std::string url, std::wstring local, const TBodyCheck* check = nullptr)
      : url(std::move(url)), local(std::move(local)), check(check) {}

  std::string url;
  // A full path of the work folder, already checked to name a file there.
  std::wstring local;
  // What the body must be; nullptr for no check.
  const TBodyCheck* check = nullptr;
  // A download line's transfer: a body that breaks off is kept in the URL's
  // partial file, and a later try asks for the rest. Without it the body is
  // fetched whole and nothing is kept.
  bool keeps_parts = false;
  // False: the partial file is not continued but emptied, and the body asked
  // for whole.
  bool continues = true;
  // For a body that continued kept bytes: whether the whole file is the one
  // its line names, asked before it replaces the local file.
  std::function<bool(const TFileDigests&)> continued_file_fits;
  // The chunk index of the file's new version, when the local file is an
  // old one: the file is built from the local file's chunks and the byte
  // ranges it lacks. nullptr: the body is fetched as usual.
  const TChunkIndexSource* delta = nullptr;
  // With delta: the local file's chunks, when the read that checked it cut
  // them; the build then takes them instead of reading the file for them.
  std::shared_ptr<const TFileChunks> local_chunks;
};

// A download line that may fetch its file ahead of its turn (run/ahead_lines.h):
// the request its line will make, and whether the check of its local file
// says it must be fetched: nullopt while the check has no result yet.
struct TAheadCandidate {
  explicit TAheadCandidate(TFetchRequest request) : request(std::move(request)) {}
  TFetchRequest request;
  // What request.check points at.
  std::optional<TBodyCheck> check;
  std::function<std::optional<bool>()> must_fetch;
};

enum class TFetchEnd {
  kWritten,    // the whole body arrived, passed its check and replaced the local file
  kFailed,     // nothing changed but, maybe, the partial file; the failure is shown
  kPartKept,   // the body broke off after bytes were added to the partial file
  kStartOver,  // the partial file cannot be continued and is gone: ask for the whole body
  kWholeInstead,  // a build from chunks cannot help or went wrong: ask for the whole body,
                  // failure_text telling why; the local file is as it was
};

struct TFetchResult {
  TFetchEnd end = TFetchEnd::kFailed;
  // With kWritten: the digests of the file written, its size and its SHA-1
  // or, with an exact check, the SHA-256 it was checked by.
  std::optional<TFileDigests> written;
  // With any other end: the failure as the status label shows it, such as
  // 「通信失敗 : 404 Not Found」, for the status log.
  std::wstring failure_text;
  // With kWritten, when the fetcher knows it: the stamp of the file written
  // as it was put in place.
  std::optional<TFileStamp> stamp = std::nullopt;
};

class TFileFetcher {
 public:
  virtual ~TFileFetcher() = default;

  // Fetches the request's url and puts its body in place of the file local,
  // which stays as it was unless the result is kWritten. Raises
  // EFCreateError, before anything has changed, when local cannot be
  // written.
  virtual TFetchResult Fetch(const TFetchRequest& request) = 0;
  // A short pause before a broken transfer is tried again; false when the
  // player aborted it or the program was told to end meanwhile.
  virtual bool PauseBeforeRetry() = 0;
  // At the end of a run whose update information named the download URLs
  // given: removes the partial files of other URLs and those left for
  // longer than a week, with what programs ended while writing left.
  virtual void RemoveLeftovers(const std::vector<std::string>& named_urls) = 0;
  // The download lines of the run that may fetch ahead, in line order: while
  // a later Fetch waits, their transfers may start into their partial files;
  // Fetch for the same URL and local file then takes up the transfer. A
  // fetcher that fetches one file at a time ignores them.
  virtual void GoAhead(std::vector<std::unique_ptr<TAheadCandidate>> lines) { (void)lines; }
  // Ends the transfers ahead that no line took up, their parts kept as for
  // any transfer cut short.
  virtual void EndAhead() {}
};

}  // namespace gs
