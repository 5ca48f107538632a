/*
 * Builds Range requests and judges their answers. ParseContentRange and StrongValidatorOf read the
 * fields, and ResumeFactsOf records what an answer tells about the body. JudgeAnswer and
 * JudgePieceAnswer compare a later answer with those facts and with the range asked. A mismatch of
 * start, end, total, length or validator makes the body unusable for the kept bytes.
 * HttpDateSeconds reads the one fixed date form, so that Last-Modified can be compared with Date.
 */
#include "httpcli/byte_ranges.h"

#include <array>
#include <chrono>

#include "core/text.h"

namespace gs {
namespace {

std::optional<int64_t> NonNegative(std::string_view digits) {
  // The cap of INT64_MAX given to DecimalValue keeps any value it returns within int64_t, so the
  // cast below cannot wrap.
  const std::optional<uint64_t> value = DecimalValue(digits, static_cast<uint64_t>(INT64_MAX));
  if (!value) return std::nullopt;
  return static_cast<int64_t>(*value);
}

// W/"x" is weak; only "x" (an opaque quoted text) can tell a byte range.
bool IsStrongEntityTag(std::string_view tag) {
  // Both quotes are required and none may appear inside, so W/"x" fails at its first character and
  // a lone quote fails the size check.
  return tag.size() >= 2 && tag.front() == '"' && tag.back() == '"' &&
         tag.substr(1, tag.size() - 2).find('"') == std::string_view::npos;
}

std::optional<int> TwoDigits(std::string_view text) {
  // The length is fixed at two, so "6" and "006" are refused.
  if (text.size() != 2) return std::nullopt;
  const auto value = DecimalValue(text, 99);
  return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

// The answer names its body's length: a Content-Length (0 included) that
// ends the body, not the chunked coding nor the close of the connection.
bool LengthIsGiven(const TResponseParser& answer) {
  // Besides Content-Length framing, this also counts an answer without body framing that still
  // carries a Content-Length field.
  return answer.Framing() == TBodyFraming::kContentLength ||
         (answer.Framing() == TBodyFraming::kNone && answer.FieldValue("Content-Length"));
}

}  // namespace

std::optional<std::string> StrongValidatorOf(const TResponseParser& answer) {
  if (const auto tag = answer.FieldValue("ETag"); tag && IsStrongEntityTag(*tag)) return std::string(*tag);
  // A date is strong only when the answer's own Date lies at least a second
  // after it: the file could not have changed twice within that second.
  const auto modified = answer.FieldValue("Last-Modified");
  const auto date = answer.FieldValue("Date");
  if (!modified || !date) return std::nullopt;
  const auto modified_at = HttpDateSeconds(*modified);
  const auto date_at = HttpDateSeconds(*date);
  // Date must be at least one second later: modified 1000 with date 1000 fails, since 1001 > 1000,
  // while date 1001 passes.
  if (!modified_at || !date_at || *modified_at + 1 > *date_at) return std::nullopt;
  return std::string(*modified);
}

std::string RangeRequestLines(const TRangeRequest& range) {
  // An absent last leaves the range open: from 500 gives "Range: bytes=500-", and last 999 gives
  // "bytes=500-999".
  std::string lines = "Range: bytes=" + std::to_string(range.from) + "-" +
                      (range.last ? std::to_string(*range.last) : std::string()) + "\r\n";
  if (range.if_range) lines += "If-Range: " + *range.if_range + "\r\n";
  return lines;
}

std::optional<TContentRange> ParseContentRange(std::string_view value) {
  constexpr std::string_view kUnit = "bytes ";
  // The unit is compared without regard to ASCII case, and its trailing space is required.
  if (value.size() < kUnit.size() || !EqualsIgnoringAsciiCase(value.substr(0, kUnit.size()), kUnit)) {
    return std::nullopt;
  }
  value.remove_prefix(kUnit.size());
  const size_t dash = value.find('-');
  const size_t slash = value.find('/');
  // The slash must come after the dash, so the two substrings below hold exactly the first and
  // last positions.
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
  const auto first = NonNegative(value.substr(0, dash));
  const auto last = NonNegative(value.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *first > *last) return std::nullopt;
  const std::string_view total_text = value.substr(slash + 1);
  TContentRange range{*first, *last, std::nullopt};
  if (total_text == "*") return range;
  range.total = NonNegative(total_text);
  // A known total must exceed last: "bytes 0-99/100" passes, while "bytes 0-100/100" and any total
  // of 0 fail.
  if (!range.total || *last >= *range.total) return std::nullopt;
  return range;
}

std::optional<TResumeFacts> ResumeFactsOf(const TResponseParser& answer) {
  TResumeFacts facts;
  // A 206 gives its total only in Content-Range. A "*" or an unreadable field leaves total empty,
  // and a validator may still make the facts usable.
  if (answer.StatusCode() == 206) {
    const auto range_field = answer.FieldValue("Content-Range");
    const auto range = range_field ? ParseContentRange(*range_field) : std::nullopt;
    if (range) facts.total = range->total;
  } else if (answer.Framing() == TBodyFraming::kContentLength) {
    facts.total = answer.ContentLength();
  }
  facts.validator = StrongValidatorOf(answer);
  if (!facts.total && !facts.validator) return std::nullopt;
  return facts;
}

TAnswerBody JudgeAnswer(const TResponseParser& answer, const std::optional<TRangeRequest>& range,
                        const TResumeFacts& facts) {
  const int status = answer.StatusCode();
  // An answer that sends the client elsewhere is followed; its body is none
  // of the file's.
  if (const auto location = answer.FieldValue("Location"); location && !location->empty()) {
    return TAnswerBody::kNotTheFile;
  }
  // A 416 to a range request means the kept bytes do not fit the representation; without a range,
  // a 416 is only an error.
  if (status == 416) return range ? TAnswerBody::kStartOver : TAnswerBody::kNotTheFile;
  if (status == 206) {
    if (!range) return TAnswerBody::kNotTheFile;  // a part nobody asked for
    const auto range_field = answer.FieldValue("Content-Range");
    const auto part = range_field ? ParseContentRange(*range_field) : std::nullopt;
    // The part must start at from: with from 500, a Content-Range of 400-999/1000 would overlap
    // the kept bytes.
    if (!part || part->first != range->from) return TAnswerBody::kStartOver;
    if (facts.total && part->total != facts.total) return TAnswerBody::kStartOver;
    // With a known total, the part must reach its end: for a total of 1000, last must be 999.
    if (part->total && part->last != *part->total - 1) return TAnswerBody::kStartOver;
    // A body whose length is not the range's would be stored as if it were.
    if (LengthIsGiven(answer) && answer.ContentLength() != part->last - part->first + 1) return TAnswerBody::kStartOver;
    const auto now = StrongValidatorOf(answer);
    // A restart is forced only when a validator is present on both sides and the two differ; a
    // missing validator on either side lets the answer pass.
    if (facts.validator && now && *now != *facts.validator) return TAnswerBody::kStartOver;
    return TAnswerBody::kRest;
  }
  // Without a 206, any 2xx is the whole body, even when a range was asked for and ignored.
  return status >= 200 && status <= 299 ? TAnswerBody::kWhole : TAnswerBody::kNotTheFile;
}

TPieceAnswer JudgePieceAnswer(const TResponseParser& answer, const TRangeRequest& range, const TResumeFacts& facts) {
  const int status = answer.StatusCode();
  if (const auto location = answer.FieldValue("Location"); location && !location->empty()) {
    return TPieceAnswer::kFollowed;
  }
  if (status != 206) return status >= 200 && status <= 299 ? TPieceAnswer::kWhole : TPieceAnswer::kNotThePiece;
  const auto range_field = answer.FieldValue("Content-Range");
  const auto part = range_field ? ParseContentRange(*range_field) : std::nullopt;
  // Both ends must match the asked range exactly, and a range without last is never a piece.
  if (!part || !range.last || part->first != range.from || part->last != *range.last) return TPieceAnswer::kNotThePiece;
  // Unlike JudgeAnswer, an unknown "*" total is refused here.
  if (!part->total || (facts.total && *part->total != *facts.total)) return TPieceAnswer::kNotThePiece;
  // Without its length the body could run on past the piece.
  if (!LengthIsGiven(answer) || answer.ContentLength() != part->last - part->first + 1) return TPieceAnswer::kNotThePiece;
  const auto now = StrongValidatorOf(answer);
  // This is stricter than JudgeAnswer: when a validator is known, an answer lacking one is refused
  // as well.
  if (facts.validator && (!now || *now != *facts.validator)) return TPieceAnswer::kNotThePiece;
  return TPieceAnswer::kPiece;
}

std::optional<int64_t> HttpDateSeconds(std::string_view text) {
  // "Sun, 06 Nov 1994 08:49:37 GMT": 29 characters at fixed places.
  static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Fixed positions: day 5-6, month 8-10, year 12-15, hours 17-18, minutes 20-21, seconds 23-24.
  if (text.size() != 29 || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' || text[16] != ' ' ||
      text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT") {
    return std::nullopt;
  }
  int month = 0;
  while (month < 12 && kMonths[month] != text.substr(8, 3)) ++month;
  const auto day = TwoDigits(text.substr(5, 2));
  const auto year = DecimalValue(text.substr(12, 4), 9999);
  const auto hour = TwoDigits(text.substr(17, 2));
  const auto minute = TwoDigits(text.substr(20, 2));
  const auto second = TwoDigits(text.substr(23, 2));
  // A month of 12 means no name matched; a second of 60 is accepted.
  if (month == 12 || !day || !year || !hour || !minute || !second || *hour > 23 ||
      *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  const std::chrono::year_month_day ymd{std::chrono::year(static_cast<int>(*year)),
                                        std::chrono::month(static_cast<unsigned>(month + 1)),
                                        std::chrono::day(static_cast<unsigned>(*day))};
  // ok() refuses days past the month's end, such as 31 Feb.
  if (!ymd.ok()) return std::nullopt;
  const int64_t days = std::chrono::sys_days(ymd).time_since_epoch().count();
  // sys_days counts days from 1 Jan 1970, so 1 Jan 1970 00:00:01 gives 0 days plus 1 second.
  return days * 86400 + *hour * 3600 + *minute * 60 + *second;
}

}  // namespace gs
