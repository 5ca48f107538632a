/*
 * Run drives three stages in order, and each one returns a result to stop the line or nullopt to
 * go on. StoredInfo and TakeIndex fetch and verify the chunk index. CutLocalFile gets the old
 * file's chunks. Build walks the plan, copying from the local file or fetching ranges into the
 * partial file, and Finish verifies and commits. The stages share index_, old_chunks_, source_,
 * file_ and the digesting_/checked_ stream chain reached through Built(). described_ tracks
 * whether the partial file's description is on disk, and that decides whether a broken build is
 * kept. Abort only sets aborted_, which the waits and loops check through Aborted(), and ends a
 * running transfer.
 */
#include "run/delta_build.h"

#include <algorithm>

#include "core/exceptions.h"
#include "core/memory_receive_stream.h"
#include "core/path_parts.h"
#include "core/system/sha256.h"
#include "core/system/shift_jis_text.h"
#include "core/text.h"
#include "httpcli/body_gate_stream.h"
#include "run/transfer_texts.h"

namespace gs {
namespace {

// The local file is read and copied in pieces of this size.
constexpr size_t kPieceBytes = size_t{1} << 20;

// How a transfer ends once it was aborted or the program told to end.
const TTransferOutcome kAbortedOutcome{TTransferEnd::kAborted, 404, "Connection aborted on request", {}};

bool SameDigest(const TSha256Digest& a, const TSha256Digest& b) { return a == b; }

// Appends the detail in parentheses: WithDetail(L"x", L"y") gives L"x (y)".
std::wstring WithDetail(const std::wstring& text, const std::wstring& detail) {
  return text + L" (" + detail + L")";
}

}  // namespace

// partial_path_ comes from the request alone and info_path_ from partial_path_, so partial_path_
// must stay declared before info_path_. index_hex_ is the hex of the CHK digest, which a stored
// description must name to be continued.
TDeltaBuild::TDeltaBuild(const TFetchRequest& request, const TDeltaParts& parts)
    : request_(request),
      parts_(parts),
      partial_path_(PartialFilePath(request.local, request.url)),
      info_path_(PartialInfoName(partial_path_)),
      index_hex_(HexText(request.delta->sha256.data(), request.delta->sha256.size())) {}

// A std::thread destroyed while still joinable ends the program. stop_cutting_ lets the cutter's
// loop leave at its next piece before the join.
TDeltaBuild::~TDeltaBuild() {
  if (cutter_.joinable()) {
    stop_cutting_ = true;
    cutter_.join();
  }
}

// The stages notice aborted_ at their next Aborted() check and end as kFailed. Only a transfer
// already started is aborted here.
void TDeltaBuild::Abort() {
  aborted_ = true;
  if (transfer_running_) parts_.transfer.Abort();
}

// A continued build keeps the validator the server gave earlier, so the ranges are asked against
// that same version of the server's file.
std::optional<TFetchResult> TDeltaBuild::Run() {
  const std::optional<TPartialInfo> stored = StoredInfo();
  // A part of the whole body is continued as it was begun.
  if (stored && !stored->delta_index) return std::nullopt;
  continues_ = stored.has_value();
  if (continues_) validator_ = stored->facts.validator;
  if (std::optional<TFetchResult> refused = TakeIndex()) return refused;
  if (std::optional<TFetchResult> refused = CutLocalFile()) return refused;
  return Build();
}

// A description is used only when it is this URL's, the request continues, and it names no index
// or this index's hash. described_ is set then, because the description is already on disk. Any
// other description is removed.
std::optional<TPartialInfo> TDeltaBuild::StoredInfo() {
  const std::optional<std::string> text = parts_.files.Read(info_path_, kMaxPartialInfoBytes);
  std::optional<TPartialInfo> info = text ? ParsePartialInfo(*text) : std::nullopt;
  if (info && info->url == request_.url && request_.continues &&
      (!info->delta_index || *info->delta_index == index_hex_)) {
    described_ = true;
    return info;
  }
  // None, another URL's or index's, or not to be continued.
  parts_.files.Remove(info_path_);
  return std::nullopt;
}

std::optional<TFetchResult> TDeltaBuild::TakeIndex() {
  const TBodyCheck* check = request_.check;
  // With an expected size, the cap is ChunkIndexCap of that size; without one, it is
  // kMaxChunkIndexBytes. capped records an overflow past the cap, which is checked after the
  // transfer.
  const uint64_t cap = check && check->expected ? ChunkIndexCap(check->expected->size) : kMaxChunkIndexBytes;
  TMemoryReceiveStream bytes;
  TContentCheckStream capped(bytes, TBodyCheck::AtMost(cap));
  parts_.transfer.Prepare(request_.delta->url);
  const TTransferOutcome outcome = Receive({request_.delta->url, std::nullopt, &capped, {}, {}, {}});
  // An abort ends the line as failed rather than falling back to the whole body.
  if (Aborted()) return Failed(TFetchEnd::kFailed, OutcomeFailureText(outcome));
  const std::wstring index_text = L"チャンク索引";
  if (capped.Overflowed()) {
    return WholeInstead(index_text + L"が上限 " + DecimalText(static_cast<int64_t>(cap)) + L" バイトを超えています");
  }
  if (outcome.end != TTransferEnd::kWholeBody) {
    return WholeInstead(WithDetail(index_text + L"を取得できません", OutcomeFailureText(outcome)));
  }
  // The digest is compared before parsing, so only bytes matching the CHK line's SHA-256 are
  // parsed.
  if (!SameDigest(Sha256Of(bytes.Bytes()), request_.delta->sha256)) return WholeInstead(kDeltaIndexMismatchText);
  try {
    index_ = ParseChunkIndex(bytes.Bytes(), cap);
  } catch (const EChunkIndex& error) {
    return WholeInstead(error.Message());
  }
  // This second cap uses the size the index itself claims. It is stricter than the first cap when
  // no expected size was known and the first cap was kMaxChunkIndexBytes.
  if (bytes.Bytes().size() > ChunkIndexCap(index_->file_size)) {
    return WholeInstead(index_text + L"が上限 " + DecimalText(static_cast<int64_t>(ChunkIndexCap(index_->file_size))) +
                        L" バイトを超えています");
  }
  // With an exact expected size and digest, the index must describe that very file, or the built
  // file could never pass the check.
  if (check && check->expected &&
      (index_->file_size != check->expected->size || !SameDigest(index_->file_sha256, check->expected->sha256))) {
    return WholeInstead(kDeltaIndexNotSumText);
  }
  return std::nullopt;
}

std::optional<TFetchResult> TDeltaBuild::CutLocalFile() {
  // source_ stays open through the build; Finish releases it before the commit.
  source_ = parts_.files.OpenSource(request_.local);
  if (!source_) return WholeInstead(kDeltaLocalUnreadableText);
  // The chunks cut by the read that checked the file serve when they are of
  // the index's rule and of the file as it is now; else it is cut again.
  const TFileChunks* handed = request_.local_chunks.get();
  try {
    // source_->Size() sits inside the try, so a failure to read the size is reported as an
    // unreadable local file.
    if (handed && handed->parameters == index_->parameters && handed->Cover(source_->Size())) {
      old_chunks_ = handed->chunks;
      return std::nullopt;
    }
  } catch (const Exception& error) {
    return WholeInstead(WithDetail(kDeltaLocalUnreadableText, error.Message()));
  }
  // The cutter writes old_chunks_, cut_failure_ and cut_done_. The run thread reads old_chunks_
  // and cut_failure_ only after the join below, so they need no lock.
  cutter_ = std::thread([this] {
    try {
      TChunker chunker(index_->parameters);
      std::vector<char> buffer(kPieceBytes);
      const uint64_t size = source_->Size();
      // stop_cutting_ is checked once per piece of kPieceBytes, so a stop takes effect within one
      // piece.
      for (uint64_t at = 0; at < size && !stop_cutting_;) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - at));
        source_->ReadAt(at, buffer.data(), count);
        chunker.Feed(buffer.data(), count, old_chunks_);
        at += count;
      }
      // Finish also runs after a stop, leaving old_chunks_ partial. Those chunks are never used,
      // because a stop before cut_done_ only comes with Aborted(), which returns failed.
      chunker.Finish(old_chunks_);
    } catch (const Exception& error) {
      cut_failure_ = error.Message();
    }
    // Set on failure too, so the wait below ends either way.
    cut_done_ = true;
  });
  // The wait ends on cut_done_ or on an abort. Setting stop_cutting_ afterwards is harmless when
  // the cutter has finished, and otherwise the join waits for at most one more piece.
  parts_.wait.WaitUntil([this] { return cut_done_ || Aborted(); }, TOnToldToEnd::GiveUp);
  stop_cutting_ = true;
  cutter_.join();
  if (Aborted()) return Failed(TFetchEnd::kFailed, OutcomeFailureText(kAbortedOutcome));
  if (cut_failure_) return WholeInstead(WithDetail(kDeltaLocalUnreadableText, *cut_failure_));
  return std::nullopt;
}

// The plan is walked from built, the kept size of the partial file. Steps wholly below built are
// skipped, and the step that crosses it starts part way. For example, a step at target 100 of
// length 50 with built 120 gives skip 20: a copy reads from source_offset+20, or a fetch asks for
// 30 bytes from 120.
std::optional<TFetchResult> TDeltaBuild::Build() {
  const TDeltaPlan plan = PlanDelta(*index_, old_chunks_);
  if (!plan.worth_delta) return WholeInstead(kDeltaMostlyChangedText);
  file_ = parts_.files.Open(request_.local, partial_path_, continues_);
  digesting_.emplace(*file_, !(request_.check && request_.check->expected));
  // checked_ wraps digesting_, so Built() writes through the check when there is one.
  if (request_.check) checked_.emplace(*digesting_, *request_.check);
  const int64_t total = static_cast<int64_t>(index_->file_size);
  int64_t built = file_->KeptSize();
  // Kept bytes beyond the index's file size cannot be a prefix of the new file, so the build
  // starts again from zero.
  if (built > total) {
    Built().Truncate(0);
    built = 0;
  }
  if (built > 0) {
    try {
      // Kept bytes are fed back through Built(), so the digests and the check cover the whole
      // file, not only what this try writes.
      file_->ReadKept([&](const char* data, size_t size) { Built().TakeKept(data, size); });
    } catch (const EInOutError&) {
      // What cannot be read back is built again.
      Built().Truncate(0);
      built = 0;
    }
  }
  // Described before its first byte, so that a program ended at any point
  // leaves a partial file that the next run continues.
  Describe();
  // The label's count starts at 0: fetched_ counts only the bytes of ranges fetched in this try.
  parts_.view.ShowLabel(DeltaReceivingText(0, total));
  for (const TDeltaStep& step : plan.steps) {
    const int64_t end = static_cast<int64_t>(step.target_offset + step.length);
    if (end <= built) continue;
    const uint64_t skip = static_cast<uint64_t>(std::max<int64_t>(0, built - static_cast<int64_t>(step.target_offset)));
    std::optional<TFetchResult> stopped = step.kind == TDeltaStepKind::Copy
                                              ? Copy(step.source_offset + skip, step.length - skip)
                                              : FetchRange(step.target_offset + skip, step.length - skip);
    if (stopped) return stopped;
    // A failing step has already returned, so built reaches the end of each step that succeeded.
    built = end;
  }
  return Finish();
}

// A read failure of the local file falls back to the whole body. A write failure of the partial
// file fails the line and removes the description, so that partial file is not continued.
std::optional<TFetchResult> TDeltaBuild::Copy(uint64_t from, uint64_t length) {
  // The buffer is no larger than the copy: a 10-byte copy allocates 10 bytes, not kPieceBytes.
  std::vector<char> buffer(static_cast<size_t>(std::min<uint64_t>(kPieceBytes, length)));
  for (uint64_t done = 0; done < length;) {
    if (Aborted()) {
      KeepBuilt();
      return Failed(TFetchEnd::kFailed, OutcomeFailureText(kAbortedOutcome));
    }
    const size_t count = static_cast<size_t>(std::min<uint64_t>(buffer.size(), length - done));
    try {
      source_->ReadAt(from + done, buffer.data(), count);
    } catch (const Exception& error) {
      return WholeInstead(WithDetail(kDeltaLocalUnreadableText, error.Message()));
    }
    try {
      Built().Write(buffer.data(), count);
    } catch (const Exception& error) {
      ForgetDescription();
      return Failed(TFetchEnd::kFailed, TransferFailureText(200, error.Message()));
    }
    done += count;
  }
  return std::nullopt;
}

// The range is inclusive: from 120 with length 30 asks for bytes 120 to 149, conditioned on
// validator_ when one is known.
std::optional<TFetchResult> TDeltaBuild::FetchRange(uint64_t from, uint64_t length) {
  const int64_t total = static_cast<int64_t>(index_->file_size);
  const TRangeRequest range{static_cast<int64_t>(from), validator_, static_cast<int64_t>(from + length - 1)};
  // The gate lets body bytes into Built() only after the header callback opens it for a 206 of the
  // asked range; any other answer's body is dropped.
  TBodyGateStream gate(Built());
  std::optional<std::wstring> refused;
  bool is_range = false;
  const int64_t size_before = file_->Size();
  TTransferStart start{request_.url, range, &gate, [&](const TResponseParser& answer) {
                         // kFollowed leaves the gate shut and neither refuses nor aborts. On the
                         // first piece with no validator yet, the server's strong validator is
                         // taken and the description rewritten, so later ranges and runs ask
                         // against that version. Any other answer records a reason and aborts the
                         // transfer; a changed validator gets its own reason, apart from an answer
                         // that ignores or misses the range.
                         const TPieceAnswer piece = JudgePieceAnswer(answer, range, {total, validator_});
                         gate.Open(piece == TPieceAnswer::kPiece);
                         if (piece == TPieceAnswer::kFollowed) return;
                         if (piece == TPieceAnswer::kPiece) {
                           is_range = true;
                           if (!validator_ && (validator_ = StrongValidatorOf(answer))) Describe();
                           return;
                         }
                         const std::optional<std::string> now = StrongValidatorOf(answer);
                         const std::wstring status = DecimalText(answer.StatusCode()) + L" " +
                                                     DecodeShiftJis(answer.ReasonPhrase());
                         if (validator_ && now && *now != *validator_) {
                           refused = kDeltaServerFileChangedText;
                         } else {
                           refused = WithDetail(piece == TPieceAnswer::kWhole ? kDeltaNoRangesText
                                                                              : kDeltaNotTheRangeText,
                                                status);
                         }
                         parts_.transfer.Abort();
                       },
                       {},
                       [&](int64_t received) {
                         // received counts this range's bytes; adding fetched_ gives the bytes of
                         // all ranges fetched in this try.
                         parts_.view.ShowLabel(DeltaReceivingText(fetched_ + received, total));
                       }};
  parts_.transfer.Prepare(request_.url);
  const TTransferOutcome outcome = Receive(start);
  // A refusal becomes the whole-body fallback, unless an abort came with it; that case is reported
  // as failed below.
  if (refused && !Aborted()) return WholeInstead(*refused);
  if (file_->WriteFailed()) {
    ForgetDescription();
    return Failed(TFetchEnd::kFailed, OutcomeFailureText(outcome));
  }
  // Only a full answer to a range counts as done, and fetched_ then grows by the length asked.
  if (is_range && outcome.end == TTransferEnd::kWholeBody && !Aborted()) {
    fetched_ += static_cast<int64_t>(length);
    return std::nullopt;
  }
  KeepBuilt();
  const bool added = file_->Size() > size_before;
  const TTransferOutcome shown = Aborted() ? kAbortedOutcome : outcome;
  // kPartKept is returned only when this try added bytes, was not aborted, and the partial file is
  // described; otherwise kFailed.
  return Failed(added && !Aborted() && described_ ? TFetchEnd::kPartKept : TFetchEnd::kFailed,
                OutcomeFailureText(shown));
}

TFetchResult TDeltaBuild::Finish() {
  const int64_t total = static_cast<int64_t>(index_->file_size);
  // The size, the content check and the caller's continued_file_fits must all agree; any mismatch
  // drops the build in favour of the whole body.
  const bool fits = file_->Size() == total && (!checked_ || checked_->Matches()) &&
                    (!request_.continued_file_fits || request_.continued_file_fits(Digests()));
  if (!fits) return WholeInstead(kDeltaBuiltMismatchText);
  // The local file is let go before the new one takes its name, and the
  // new one is on the disk first, the window live meanwhile: a large file's
  // flush may take seconds.
  source_.reset();
  file_->StartFlush();
  // Unlike the transfer and cutting waits, this wait does not give up on an end request, so a
  // flush once started is followed by the commit.
  parts_.wait.WaitUntil([this] { return file_->FlushDone(); }, TOnToldToEnd::GoOn);
  ForgetDescription();
  try {
    file_->Commit();
  } catch (const EInOutError& error) {
    return Failed(TFetchEnd::kFailed, TransferFailureText(200, error.Message()));
  }
  parts_.view.ShowLabel(DeltaReceivedText(fetched_, total));
  return {TFetchEnd::kWritten, Digests(), {}};
}

// An abort that came before transfer_running_ was set is caught by the Aborted() check right
// after. A wait that returns false aborts the transfer. Finish is always called to collect the
// outcome.
TTransferOutcome TDeltaBuild::Receive(const TTransferStart& start) {
  TTransfer& transfer = parts_.transfer;
  transfer.Start(start);
  transfer_running_ = true;
  if (Aborted()) transfer.Abort();
  if (!parts_.wait.WaitUntil([&] { return transfer.Ended(); }, TOnToldToEnd::GiveUp)) transfer.Abort();
  transfer_running_ = false;
  const TTransferOutcome outcome = transfer.Finish();
  return Aborted() ? kAbortedOutcome : outcome;
}

TFileDigests TDeltaBuild::Digests() const {
  TFileDigests digests = digesting_->Digests();
  // When the check expects an exact SHA-256, that value is reported in place of the stream's.
  if (request_.check && request_.check->expected) digests.sha256 = request_.check->expected->sha256;
  return digests;
}

// Nothing is written once the program is told to end. A failed write leaves the build running with
// described_ false, so KeepBuilt later drops what was built.
void TDeltaBuild::Describe() {
  if (parts_.wait.ToldToEnd()) return;
  const TPartialInfo info{request_.url, {static_cast<int64_t>(index_->file_size), validator_}, index_hex_};
  try {
    parts_.files.WriteAtomically(info_path_, PartialInfoText(info));
    described_ = true;
  } catch (const Exception&) {
    ForgetDescription();  // the build goes on; what it builds is just not kept
  }
}

void TDeltaBuild::ForgetDescription() {
  if (described_) parts_.files.Remove(info_path_);
  described_ = false;
}

void TDeltaBuild::KeepBuilt() {
  if (!described_ || file_->Size() == 0) {
    ForgetDescription();
    return;  // undescribed or empty, it would be litter: it goes
  }
  try {
    // If Keep fails, the description is removed too, so no description is left for bytes that were
    // not kept.
    file_->Keep();
  } catch (const EInOutError&) {
    ForgetDescription();
  }
}

TFetchResult TDeltaBuild::WholeInstead(const std::wstring& reason) {
  // The partial file, if any, goes with this try: the whole body replaces it.
  ForgetDescription();
  // checked_ and digesting_ write into *file_, so they are reset before file_, in the reverse of
  // the order they were built in.
  checked_.reset();
  digesting_.reset();
  file_.reset();
  return {TFetchEnd::kWholeInstead, std::nullopt, reason};
}

// The text goes both on the label and into the result as its reason, with no digests.
TFetchResult TDeltaBuild::Failed(TFetchEnd end, const std::wstring& text) {
  parts_.view.ShowLabel(text);
  return {end, std::nullopt, text};
}

}  // namespace gs
