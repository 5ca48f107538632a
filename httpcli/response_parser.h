// Reads one answer of an HTTP server from bytes that arrive in pieces of any
// size: status line, header lines, then the body, whose end is given by
// Content-Length, by the chunked coding or by the closing of the connection.
// An interim "100" answer is passed over. The parser never touches a socket;
// it takes bytes and tells what they held.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "httpcli/chunk_decoder.h"
#include "httpcli/http_limits.h"
#include "httpcli/line_reader.h"

namespace gs {

// One enum per state machine: where the parser stands in the answer.
enum class TResponseState {
  kStatusLine,      // waiting for the status line
  kInterimHeader,   // header lines of a "100" answer, passed over
  kHeaderLines,     // header lines up to the empty line
  kBodyByLength,    // a Content-Length body; BodyRemaining() bytes are left
  kBodyChunked,     // a chunked body; the chunk decoder tracks the framing
  kBodyUntilClose,  // a body that ends when the connection closes
  kDone,            // the answer has ended
  kFailed,          // broken or hostile input; ErrorText() says what
};

enum class TResponseEvent {
  kNeedMore,    // every input byte was taken
  kStatusLine,  // the status line was taken in: Line(), StatusCode(), ReasonPhrase()
  kHeaderLine,  // a header line was taken in: Line()
  kHeaderEnd,   // the empty line after the header: Framing() tells how the body ends
  kBodyData,    // BodyData() holds body bytes, a view into the input
  kAnswerEnd,   // the answer ended; the input holds the bytes after it
  kFailed,      // see ErrorText()
};

enum class TBodyFraming {
  kNone,           // the answer has no body
  kContentLength,  // ContentLength() bytes
  kChunked,        // chunked coding, framing removed
  kUntilClose,     // everything until the connection closes
};

// What the closing of the connection means for the answer being read.
enum class TCloseVerdict {
  kAnswerComplete,    // the body ran until the close, or the answer had ended
  kNoStatusLine,      // closed before a status line arrived
  kHeaderCutShort,    // closed before the empty line that ends the header
  kBodyCutShort,      // closed before Content-Length bytes had arrived
  kLastChunkMissing,  // closed before the last chunk of a chunked body
};

class TResponseParser {
 public:
  // Takes bytes from the front of input until one event can be told; call
  // again with what is left. After kAnswerEnd and kFailed it takes nothing.
  TResponseEvent Next(std::string_view& input);
  // The connection has closed: ends a body that runs until then.
  TCloseVerdict ConnectionClosed();

  std::string_view Line() const { return line_.Line(); }
  int StatusCode() const { return status_code_; }
  const std::string& ReasonPhrase() const { return reason_phrase_; }
  TBodyFraming Framing() const { return framing_; }
  int64_t ContentLength() const { return content_length_; }
  int64_t BodyBytes() const { return body_bytes_; }
  std::string_view BodyData() const { return body_data_; }
  const std::string& ErrorText() const { return error_; }
  // True when the header's framing leaves room for doubt about where the
  // answer ends (a Transfer-Encoding in an HTTP/1.0 answer, or beside a
  // Content-Length): the body is read as the coding says, but the
  // connection carries no further answer.
  bool FramingIsDoubtful() const { return framing_doubtful_; }

  // The value of the first header field of that name (letter case ignored).
  std::optional<std::string_view> FieldValue(std::string_view name) const;
  // True when a field of that name lists the token among its comma-separated
  // values (letter case ignored), as "Connection: keep-alive" does.
  bool FieldHasToken(std::string_view name, std::string_view token) const;

 private:
  struct TField {
    std::string name;
    std::string value;
  };

  TResponseEvent ReadStatusLine(std::string_view& input);
  TResponseEvent ReadHeaderLine(std::string_view& input);
  TResponseEvent ReadBodyByLength(std::string_view& input);
  TResponseEvent ReadBodyChunked(std::string_view& input);
  TResponseEvent ReadBodyUntilClose(std::string_view& input);
  // Takes one line of the header and keeps the header within its limits;
  // kTooLong leaves the parser failed.
  TLineResult TakeHeaderLine(std::string_view& input);
  bool AddField(std::string_view line);
  bool DecideFraming();
  TResponseEvent Fail(std::string text);
  bool Refuse(std::string text);  // Fail for the helpers that answer yes or no
  void SetState(TResponseState state) { state_ = state; }

  TResponseState state_ = TResponseState::kStatusLine;
  TLineReader line_{kMaxHeaderLine};
  size_t header_size_ = 0;
  int status_code_ = 0;
  std::string reason_phrase_;
  std::vector<TField> fields_;
  TBodyFraming framing_ = TBodyFraming::kNone;
  int64_t content_length_ = 0;
  bool before_1_1_ = false;  // the status line's version is 1.0 or older
  bool framing_doubtful_ = false;
  int64_t body_bytes_ = 0;
  std::string_view body_data_;
  TChunkDecoder chunks_;
  std::string error_;
};

}  // namespace gs
