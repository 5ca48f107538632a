// One try of a download into its URL's partial file beside the local file:
// what it continues, the checks its bytes pass on the way, what each answer
// is for the file, whether its body fits the disk, and what becomes of the
// partial file at its end (how a try ends is run/download_try.h's). The
// files are reached through TDownloadFiles.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "digest/digesting_stream.h"
#include "httpcli/body_gate_stream.h"
#include "httpcli/byte_ranges.h"
#include "run/download_files.h"
#include "run/download_try.h"
#include "run/file_fetcher.h"
#include "run/partial_files.h"
#include "update_info/content_check_stream.h"

namespace gs {

class TDownloadTry {
 public:
  // Opens the partial file, continuing it when the request lets it and its
  // description belongs to the URL. EFCreateError(local) when it cannot be
  // opened.
  TDownloadTry(const TFetchRequest& request, TDownloadFiles& files);
  TDownloadTry(const TDownloadTry&) = delete;
  TDownloadTry& operator=(const TDownloadTry&) = delete;

  // The stream the HTTP client writes into.
  TReceiveStream& Stream() { return gate_ ? static_cast<TReceiveStream&>(*gate_) : Checked(); }
  // What to ask for when the try continues kept bytes.
  const std::optional<TRangeRequest>& Range() const { return range_; }
  // Hands the kept bytes through the checks, before the transfer.
  void TakeKeptBytes();
  // At the end of each answer's header. The reason to show after the status
  // when the transfer is to be aborted: its partial file cannot be
  // continued, or its body does not fit the free space of the disk.
  std::optional<std::wstring> AnswerHeader(const TResponseParser& answer);

  // What the try's end is, from how the transfer ended; told_to_end: the
  // program was told to end meanwhile, which ends a transfer as aborted.
  TTryEnd Judge(const TTransferOutcome& outcome, bool told_to_end);
  // The body is whole: the partial file goes to the disk beside the run
  // (TPartialFile::StartFlush); a commit waits until FlushDone.
  void StartFlush() { file_->StartFlush(); }
  bool FlushDone() const { return file_->FlushDone(); }
  // Carries out the end: commits, keeps or removes the partial file.
  // EInOutError when the commit fails (the local file then as it was).
  void Carry(TPartialFate fate);

  int64_t Size() const { return file_->Size(); }
  // After a commit: see TPartialFile::CommittedStamp.
  std::optional<TFileStamp> CommittedStamp() const { return file_->CommittedStamp(); }
  bool ContentMismatch() const { return content_mismatch_; }
  // The digests of the file written: its size and its SHA-1 or, with an
  // exact check, the SHA-256 it was checked by.
  TFileDigests Digests() const;

 private:
  std::unique_ptr<TPartialFile> OpenPartial() const;
  std::optional<TPartialInfo> StoredInfo() const;
  TReceiveStream& Checked() { return checked_ ? static_cast<TReceiveStream&>(*checked_) : digesting_; }
  bool ContentFits();
  // The reason when the body to come does not fit the disk; kept is what
  // the file holds before it.
  std::optional<std::wstring> NoRoomFor(const TResponseParser& answer, int64_t kept) const;
  void DescribeNow();
  void ForgetDescription();

  const TFetchRequest& request_;
  TDownloadFiles& files_;
  const std::wstring partial_path_;
  const std::wstring info_path_;
  std::unique_ptr<TPartialFile> file_;
  std::optional<TPartialInfo> info_;  // what the partial file holds, as described
  bool info_on_disk_ = false;
  TDigestingStream digesting_;
  std::optional<TContentCheckStream> checked_;
  std::optional<TBodyGateStream> gate_;
  std::optional<TRangeRequest> range_;
  TAnswerBody body_ = TAnswerBody::kNotTheFile;
  int64_t body_start_ = 0;  // the file's size where the last answer's body began
  bool content_mismatch_ = false;
};

}  // namespace gs
