/*
 * Decodes the chunked coding as a state machine driven by Next. Each call dispatches on state_ to
 * one reader, which takes bytes from the front of input and may move state_ on. One line reader is
 * kept across calls, so a size line or CR LF split between inputs is completed on a later call.
 * Data events hand out views into the caller's input, and kDone and kFailed stay once reached.
 */
#include "httpcli/chunk_decoder.h"

#include "core/text.h"
#include "httpcli/failure_texts.h"
#include "httpcli/http_limits.h"

namespace gs {
namespace {

enum class TSizeParse { kOk, kBad, kTooLarge };

// "hex-digits [blanks] [; extensions]"; the size must fit 63 bits.
TSizeParse ParseChunkSize(std::string_view line, uint64_t& size) {
  size = 0;
  size_t i = 0;
  for (; i < line.size() && HexDigitValue(line[i]) >= 0; ++i) {
    // This is checked before the shift: with 16 hex digits starting with 8, the value exceeds the
    // bound after 15 digits, and the 16th fails.
    if (size > (UINT64_C(0x7FFFFFFFFFFFFFFF) >> 4)) return TSizeParse::kTooLarge;
    size = (size << 4) | static_cast<uint64_t>(HexDigitValue(line[i]));
  }
  // A line without a leading hex digit, an empty one included, is bad.
  if (i == 0) return TSizeParse::kBad;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return (i == line.size() || line[i] == ';') ? TSizeParse::kOk : TSizeParse::kBad;
}

}  // namespace

TChunkEvent TChunkDecoder::Next(std::string_view& input) {
  for (;;) {
    if (state_ == TChunkState::kDone) return TChunkEvent::kDone;
    if (state_ == TChunkState::kFailed) return TChunkEvent::kFailed;
    if (input.empty()) return TChunkEvent::kNeedMore;
    TChunkEvent event = TChunkEvent::kNeedMore;
    switch (state_) {
      case TChunkState::kSizeLine: event = ReadSizeLine(input); break;
      case TChunkState::kData: event = ReadData(input); break;
      case TChunkState::kDataEnd: event = ReadDataEnd(input); break;
      case TChunkState::kTrailer: event = ReadTrailer(input); break;
      case TChunkState::kDone:
      case TChunkState::kFailed: break;
    }
    // A state change returns kNeedMore, so the loop goes on while input remains; data, done and
    // failure are returned at once.
    if (event != TChunkEvent::kNeedMore || input.empty()) return event;
  }
}

TChunkEvent TChunkDecoder::ReadSizeLine(std::string_view& input) {
  const TLineResult result = line_.Take(input);
  if (result == TLineResult::kTooLong) return Fail(TooLongText("chunk size line", kMaxHeaderLine));
  if (result == TLineResult::kNeedMore) return TChunkEvent::kNeedMore;
  switch (ParseChunkSize(line_.Line(), remaining_)) {
    case TSizeParse::kBad: return Fail("bad chunk size line");
    case TSizeParse::kTooLarge: return Fail("chunk size does not fit 63 bits");
    case TSizeParse::kOk: break;
  }
  // Size 0 marks the last chunk: it has no data, and the trailer's empty line ends the body.
  SetState(remaining_ == 0 ? TChunkState::kTrailer : TChunkState::kData);
  return TChunkEvent::kNeedMore;
}

TChunkEvent TChunkDecoder::ReadData(std::string_view& input) {
  // At most what the chunk has left is taken, so the bytes of the next size line stay in input.
  const size_t size = remaining_ < input.size() ? static_cast<size_t>(remaining_) : input.size();
  data_ = input.substr(0, size);
  input.remove_prefix(size);
  remaining_ -= size;
  // kData is returned even when input ran short; the rest of the chunk comes on later calls.
  if (remaining_ == 0) SetState(TChunkState::kDataEnd);
  return TChunkEvent::kData;
}

TChunkEvent TChunkDecoder::ReadDataEnd(std::string_view& input) {
  const TLineResult result = line_.Take(input);
  if (result == TLineResult::kNeedMore) return TChunkEvent::kNeedMore;
  // Only an empty line may follow a chunk's data.
  if (result == TLineResult::kTooLong || !line_.Line().empty()) return Fail("chunk data not followed by CR LF");
  SetState(TChunkState::kSizeLine);
  return TChunkEvent::kNeedMore;
}

TChunkEvent TChunkDecoder::ReadTrailer(std::string_view& input) {
  const TLineResult result = line_.Take(input);
  if (result == TLineResult::kTooLong) return Fail(TooLongText("trailer line", kMaxHeaderLine));
  if (result == TLineResult::kNeedMore) return TChunkEvent::kNeedMore;
  // Every trailer line, the final empty one included, counts against kMaxHeaderBlock.
  trailer_size_ += line_.RawSize();
  if (trailer_size_ > kMaxHeaderBlock) return Fail(TooLongText("trailer", kMaxHeaderBlock));
  // Non-empty trailer lines are read past and not kept.
  if (!line_.Line().empty()) return TChunkEvent::kNeedMore;
  SetState(TChunkState::kDone);
  return TChunkEvent::kDone;
}

TChunkEvent TChunkDecoder::Fail(std::string text) {
  error_ = std::move(text);
  SetState(TChunkState::kFailed);
  return TChunkEvent::kFailed;
}

}  // namespace gs
