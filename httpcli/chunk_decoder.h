// Removes the framing of the chunked transfer coding from a body.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "httpcli/http_limits.h"
#include "httpcli/line_reader.h"

namespace gs {

// One enum per state machine: where the decoder stands in the coded body.
enum class TChunkState {
  kSizeLine,  // reading a chunk-size line: hex size, extensions ignored
  kData,      // copying the chunk's data; Remaining() bytes are left
  kDataEnd,   // reading the CR LF that follows a chunk's data
  kTrailer,   // after the last chunk: trailer lines up to the empty line
  kDone,      // the coded body has ended
  kFailed,    // the coding is broken; ErrorText() says how
};

enum class TChunkEvent {
  kNeedMore,  // every input byte was taken
  kData,      // Data() holds body bytes, a view into the input
  kDone,      // the body ended; the input holds what follows it
  kFailed,    // see ErrorText()
};

class TChunkDecoder {
 public:
  // Takes bytes from the front of input until one event can be told.
  TChunkEvent Next(std::string_view& input);

  std::string_view Data() const { return data_; }
  // True once the last chunk (size 0) has arrived.
  bool LastChunkSeen() const { return state_ == TChunkState::kTrailer || state_ == TChunkState::kDone; }
  const std::string& ErrorText() const { return error_; }

 private:
  TChunkEvent ReadSizeLine(std::string_view& input);
  TChunkEvent ReadData(std::string_view& input);
  TChunkEvent ReadDataEnd(std::string_view& input);
  TChunkEvent ReadTrailer(std::string_view& input);
  TChunkEvent Fail(std::string text);
  void SetState(TChunkState state) { state_ = state; }

  TChunkState state_ = TChunkState::kSizeLine;
  TLineReader line_{kMaxHeaderLine};
  uint64_t remaining_ = 0;
  size_t trailer_size_ = 0;
  std::string_view data_;
  std::string error_;
};

}  // namespace gs
