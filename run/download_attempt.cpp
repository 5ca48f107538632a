#include "run/download_attempt.h"

#include "core/exceptions.h"
#include "core/path_parts.h"
#include "core/system/shift_jis_text.h"
#include "run/disk_space.h"

namespace gs {
namespace {

// A body of at most this many bytes stays in memory until its end, so its
// description need not be on the disk before the body is; a longer one is
// described at its header, so that a program ended during it (even by force)
// leaves a partial file that the next run can continue.
constexpr int64_t kDescribedAtHeaderBeyond = int64_t{1} << 20;

}  // namespace

TDownloadTry::TDownloadTry(const TFetchRequest& request, TDownloadFiles& files)
    : request_(request),
      files_(files),
      partial_path_(PartialFilePath(request.local, request.url)),
      info_path_(PartialInfoName(partial_path_)),
      file_(OpenPartial()),
      // Only bytes kept have a description to read: a missing file costs
      // no look-up of a missing description (under Wine each reads the
      // whole folder). A description left without its bytes is swept at the
      // end of the run.
      info_(file_->KeptSize() > 0 ? StoredInfo() : std::nullopt),
      info_on_disk_(info_.has_value()),
      digesting_(*file_, !(request.check && request.check->expected)) {
  if (request.check) checked_.emplace(digesting_, *request.check);
  if (request.keeps_parts) gate_.emplace(Checked());
  const int64_t kept = file_->KeptSize();
  // Bytes without a description that belongs to this download are no part
  // to continue.
  if (!info_ && kept > 0) file_->Truncate(0);
  // More than the whole, or the whole itself, is no part to continue.
  if (info_ && (kept == 0 || (info_->facts.total && kept >= *info_->facts.total))) {
    file_->Truncate(0);
    ForgetDescription();
    info_.reset();
  }
  if (info_) range_ = TRangeRequest{file_->Size(), info_->facts.validator, std::nullopt};
}

std::unique_ptr<TPartialFile> TDownloadTry::OpenPartial() const {
  return files_.Open(request_.local, partial_path_, request_.keeps_parts && request_.continues);
}

std::optional<TPartialInfo> TDownloadTry::StoredInfo() const {
  if (!request_.keeps_parts) return std::nullopt;
  const std::optional<std::string> text = files_.Read(info_path_, kMaxPartialInfoBytes);
  std::optional<TPartialInfo> info = text ? ParsePartialInfo(*text) : std::nullopt;
  if (info && info->url == request_.url && request_.continues && !info->delta_index) return info;
  // None, damaged, another URL's (their names met), a file built from
  // chunks, or not to be continued.
  files_.Remove(info_path_);
  return std::nullopt;
}

void TDownloadTry::TakeKeptBytes() {
  if (!range_) return;
  try {
    file_->ReadKept([&](const char* data, size_t size) { Stream().TakeKept(data, size); });
  } catch (const EInOutError&) {
    // Kept bytes that cannot be read are no part to continue.
    Stream().Truncate(0);
    range_.reset();
    ForgetDescription();
  }
}

std::optional<std::wstring> TDownloadTry::AnswerHeader(const TResponseParser& answer) {
  if (!request_.keeps_parts) {
    const int status = answer.StatusCode();
    body_ = status >= 200 && status <= 299 ? TAnswerBody::kWhole : TAnswerBody::kNotTheFile;
    if (body_ == TAnswerBody::kWhole) return NoRoomFor(answer, 0);
    return std::nullopt;
  }
  body_ = JudgeAnswer(answer, range_, info_ ? info_->facts : TResumeFacts{});
  switch (body_) {
    case TAnswerBody::kStartOver:
      gate_->Open(false);
      return DecodeShiftJis(answer.ReasonPhrase());
    case TAnswerBody::kNotTheFile:
      gate_->Open(false);
      return std::nullopt;
    case TAnswerBody::kRest:
      if (std::optional<std::wstring> no_room = NoRoomFor(answer, file_->Size())) {
        gate_->Open(false);
        return no_room;
      }
      gate_->Open(true);
      break;
    case TAnswerBody::kWhole: {
      // The kept bytes stay while the new body may not fit: they are let go
      // only for a body that will take their place.
      if (std::optional<std::wstring> no_room = NoRoomFor(answer, 0)) {
        gate_->Open(false);
        return no_room;
      }
      gate_->Open(true);
      if (Stream().Size() > 0) Stream().Truncate(0);
      const std::optional<TResumeFacts> facts = ResumeFactsOf(answer);
      info_.reset();
      ForgetDescription();
      if (facts) info_ = TPartialInfo{request_.url, *facts, std::nullopt};
      if (info_ && (!facts->total || *facts->total > kDescribedAtHeaderBeyond)) DescribeNow();
      break;
    }
  }
  body_start_ = file_->Size();
  return std::nullopt;
}

std::optional<std::wstring> TDownloadTry::NoRoomFor(const TResponseParser& answer, int64_t kept) const {
  const std::optional<int64_t> coming = BytesToCome(answer, request_.check, kept);
  if (!coming) return std::nullopt;
  const std::optional<uint64_t> free = files_.FreeSpace(FolderOfPath(request_.local));
  return free ? NoRoomReason(*coming, *free) : std::nullopt;
}

TTryEnd TDownloadTry::Judge(const TTransferOutcome& outcome, bool told_to_end) {
  const bool whole_answer = outcome.end == TTransferEnd::kWholeBody;
  TTryFacts facts;
  facts.body = body_;
  facts.whole_answer = whole_answer;
  facts.overflowed = checked_ && checked_->Overflowed();
  facts.write_failed = file_->WriteFailed();
  facts.aborted = outcome.end == TTransferEnd::kAborted || told_to_end;
  facts.keeps_parts = request_.keeps_parts;
  facts.can_continue = info_.has_value();
  facts.file_bytes = file_->Size();
  const bool file_body = body_ == TAnswerBody::kRest || body_ == TAnswerBody::kWhole;
  facts.bytes_added = file_body ? file_->Size() - body_start_ : 0;
  facts.content_fits = whole_answer && file_body && ContentFits();
  return EndOfTry(facts);
}

bool TDownloadTry::ContentFits() {
  const bool fits = (!checked_ || checked_->Matches()) &&
                    (body_ != TAnswerBody::kRest || !request_.continued_file_fits ||
                     request_.continued_file_fits(Digests()));
  content_mismatch_ = !fits;
  return fits;
}

void TDownloadTry::Carry(TPartialFate fate) {
  switch (fate) {
    case TPartialFate::kCommit:
      ForgetDescription();
      file_->Commit();
      return;
    case TPartialFate::kKeep:
      if (!info_on_disk_) DescribeNow();
      if (!info_on_disk_) return;  // undescribed, it would be litter: it goes
      try {
        file_->Keep();
      } catch (const EInOutError&) {
        ForgetDescription();  // the partial file itself is gone
      }
      return;
    case TPartialFate::kDiscard:
      ForgetDescription();  // the partial file goes with this try
      return;
  }
}

TFileDigests TDownloadTry::Digests() const {
  TFileDigests digests = digesting_.Digests();
  if (request_.check && request_.check->expected) digests.sha256 = request_.check->expected->sha256;
  return digests;
}

void TDownloadTry::DescribeNow() {
  try {
    files_.WriteAtomically(info_path_, PartialInfoText(*info_));
    info_on_disk_ = true;
  } catch (const Exception&) {
    info_on_disk_ = false;  // the try goes on; the part is just not kept
  }
}

void TDownloadTry::ForgetDescription() {
  if (info_on_disk_) files_.Remove(info_path_);
  info_on_disk_ = false;
}

}  // namespace gs
