// Continuing a body that broke off (byte ranges, RFC 9110 sections 13.1.5
// and 14): what to ask for the rest, and whether an answer is that rest, the
// whole body anew, or neither.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "httpcli/response_parser.h"

namespace gs {

// What the client asks for instead of the whole body: the bytes from `from`
// on (up to and including `last`, when given), if the representation still
// has the validator.
struct TRangeRequest {
  int64_t from = 0;
  std::optional<std::string> if_range;
  std::optional<int64_t> last;
};

// "Range: bytes=N-" (or "bytes=N-L") and, with a validator, "If-Range: V",
// each ended by CR LF.
std::string RangeRequestLines(const TRangeRequest& range);

// A Content-Range of a 206 answer: bytes first to last, of total (nullopt
// for "*", a total the server does not know).
struct TContentRange {
  int64_t first = 0;
  int64_t last = 0;
  std::optional<int64_t> total;
};

// "bytes F-L/T" or "bytes F-L/*"; nullopt for anything else, F after L
// and L not below T among them.
std::optional<TContentRange> ParseContentRange(std::string_view value);

// What a body needs to be continued later: its total length and a strong
// validator, either of them possibly missing.
struct TResumeFacts {
  std::optional<int64_t> total;
  // A strong entity tag as sent (quotes included), else a Last-Modified date
  // that is strong: at least one second before the answer's Date.
  std::optional<std::string> validator;

  bool operator==(const TResumeFacts&) const = default;
};

// The resume facts of an answer whose body is the whole representation (a
// 200) or a range of it (a 206, whose total is its Content-Range's). nullopt
// when it gives neither a length nor a validator: such a body cannot be
// continued safely.
std::optional<TResumeFacts> ResumeFactsOf(const TResponseParser& answer);

// What an answer's body is for the file being received.
enum class TAnswerBody {
  kRest,       // a 206 with exactly the rest: it follows the kept bytes
  kWhole,      // a 2xx answer with the whole body: it replaces the kept bytes
  kStartOver,  // a 416, a 206 that is not the rest, a changed validator: ask again for the whole
  kNotTheFile, // a relocation to be followed, an error: the kept bytes stay as they are
};

// Judges the answer to a request for the rest of a body whose kept bytes are
// kept_size of what facts describe; without a range asked (range nullopt)
// every 2xx answer is the whole body.
TAnswerBody JudgeAnswer(const TResponseParser& answer, const std::optional<TRangeRequest>& range,
                        const TResumeFacts& facts);

// What an answer to a request for one piece of a file (a range with a last
// byte) is.
enum class TPieceAnswer {
  kPiece,       // a 206 of exactly the piece, of the file's total, its validator unchanged
  kFollowed,    // a relocation the client follows: its body is none of the file's
  kWhole,       // a 2xx answer with the whole body: ranges refused, or the If-Range failed
  kNotThePiece, // any other answer: another piece, total or validator, no length, an error
};

// Judges the answer to a request for the piece range of a file of facts.total
// bytes; facts.validator, when known, is the one the file had so far. The
// 206 must give its Content-Length, exactly the piece's.
TPieceAnswer JudgePieceAnswer(const TResponseParser& answer, const TRangeRequest& range, const TResumeFacts& facts);

// The strong validator of an answer, as ResumeFactsOf takes it.
std::optional<std::string> StrongValidatorOf(const TResponseParser& answer);

// Seconds since 1970 of an HTTP date in its preferred form
// ("Sun, 06 Nov 1994 08:49:37 GMT"); nullopt for any other text.
std::optional<int64_t> HttpDateSeconds(std::string_view text);

}  // namespace gs
