/*
 * Reads an HTTP answer piece by piece as a state machine driven by Next. The status line and
 * header lines come through a line reader under a per-line limit and a whole-header limit, and the
 * header fields are kept in the order they came. At the empty line, DecideFraming chooses how the
 * body ends: by length, by chunks, at the connection's close, or with no body. Each call consumes
 * bytes from the front of the caller's input and returns one event. kFailed and kDone stay once
 * reached, and ConnectionClosed judges whether a close ended the answer properly.
 */
#include "httpcli/response_parser.h"

#include <algorithm>

#include "core/text.h"
#include "httpcli/failure_texts.h"

namespace gs {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// "HTTP/" digits "." digits, one or more blanks, three digits, then the end
// of the line or a blank and the reason phrase. before_1_1: the version is
// 1.0 or 0.x.
bool ParseStatusLine(std::string_view line, int& code, std::string& reason, bool& before_1_1) {
  if (line.substr(0, 5) != "HTTP/") return false;
  size_t i = 5;
  const size_t major = i;
  while (i < line.size() && IsAsciiDigit(line[i])) ++i;
  if (i == major || i >= line.size() || line[i] != '.') return false;
  const std::string_view major_digits = line.substr(major, i - major);
  const size_t minor = ++i;
  while (i < line.size() && IsAsciiDigit(line[i])) ++i;
  if (i == minor || i >= line.size() || line[i] != ' ') return false;
  const std::string_view minor_digits = line.substr(minor, i - minor);
  // "HTTP/1.0" and "HTTP/0.9" count as before 1.1, while "HTTP/1.1", "HTTP/2.0" and "HTTP/01.0" do
  // not, because the digits are compared as written.
  before_1_1 = major_digits == "0" || (major_digits == "1" && minor_digits == "0");
  while (i < line.size() && line[i] == ' ') ++i;
  if (i + 3 > line.size() || !IsAsciiDigit(line[i]) || !IsAsciiDigit(line[i + 1]) || !IsAsciiDigit(line[i + 2])) return false;
  code = (line[i] - '0') * 100 + (line[i + 1] - '0') * 10 + (line[i + 2] - '0');
  i += 3;
  // "HTTP/1.1 404 Not Found" gives 404 and "Not Found"; a line that ends right after the code
  // gives an empty reason.
  if (i == line.size()) {
    reason.clear();
    return true;
  }
  // Anything but a blank after the three digits, as in "HTTP/1.1 2000", rejects the line.
  if (line[i] != ' ') return false;
  reason = std::string(line.substr(i + 1));
  return true;
}

// Digits only, and small enough for a signed 64-bit count.
std::optional<int64_t> PlainDecimal(std::string_view text) {
  const std::optional<uint64_t> value = DecimalValue(text, INT64_MAX);
  if (!value) return std::nullopt;
  return static_cast<int64_t>(*value);
}

// Status codes whose answers never carry a body, whatever their header says.
bool NeverHasBody(int code) { return code < 200 || code == 204 || code == 304; }

// Status codes whose answers carry a body only when the header gives its length or coding.
bool HasNoBodyUnlessFramed(int code) { return code == 301 || code == 302 || code == 401 || code == 407; }

}  // namespace

TResponseEvent TResponseParser::Next(std::string_view& input) {
  for (;;) {
    TResponseEvent event = TResponseEvent::kNeedMore;
    switch (state_) {
      // Once done or failed, every call repeats that event without taking any input, so bytes
      // after the answer stay with the caller.
      case TResponseState::kDone: return TResponseEvent::kAnswerEnd;
      case TResponseState::kFailed: return TResponseEvent::kFailed;
      case TResponseState::kStatusLine: event = ReadStatusLine(input); break;
      case TResponseState::kInterimHeader:
      case TResponseState::kHeaderLines: event = ReadHeaderLine(input); break;
      case TResponseState::kBodyByLength: event = ReadBodyByLength(input); break;
      case TResponseState::kBodyChunked: event = ReadBodyChunked(input); break;
      case TResponseState::kBodyUntilClose: event = ReadBodyUntilClose(input); break;
    }
    // A reader also returns kNeedMore when it only changed state, as after a 100 Continue, so the
    // loop goes on while bytes remain.
    if (event != TResponseEvent::kNeedMore) return event;
    if (input.empty() && state_ != TResponseState::kDone) return event;
  }
}

TLineResult TResponseParser::TakeHeaderLine(std::string_view& input) {
  const TLineResult result = line_.Take(input);
  if (result == TLineResult::kTooLong) {
    Fail(TooLongText("header line", kMaxHeaderLine));
  } else if (result == TLineResult::kLine) {
    // Raw sizes, line ends included, count toward the header limit, the status line too: sixteen
    // lines of 65,536 characters each with CR LF make 1,048,608 bytes, past the 1,048,576 allowed.
    header_size_ += line_.RawSize();
    if (header_size_ > kMaxHeaderBlock) {
      Fail(TooLongText("header", kMaxHeaderBlock));
      return TLineResult::kTooLong;
    }
  }
  return result;
}

TResponseEvent TResponseParser::ReadStatusLine(std::string_view& input) {
  if (input.empty()) return TResponseEvent::kNeedMore;
  const TLineResult result = TakeHeaderLine(input);
  if (result == TLineResult::kTooLong) return TResponseEvent::kFailed;
  if (result == TLineResult::kNeedMore) return TResponseEvent::kNeedMore;
  int code = 0;
  std::string reason;
  bool before_1_1 = false;
  if (!ParseStatusLine(line_.Line(), code, reason, before_1_1)) return Fail("bad status line");
  // Other 1xx codes are not skipped: they become the answer's status, and NeverHasBody ends the
  // answer at its header.
  if (code == 100) {
    // A "100 Continue" only says that the real answer follows.
    SetState(TResponseState::kInterimHeader);
    return TResponseEvent::kNeedMore;
  }
  status_code_ = code;
  reason_phrase_ = std::move(reason);
  before_1_1_ = before_1_1;
  SetState(TResponseState::kHeaderLines);
  return TResponseEvent::kStatusLine;
}

TResponseEvent TResponseParser::ReadHeaderLine(std::string_view& input) {
  if (input.empty()) return TResponseEvent::kNeedMore;
  const TLineResult result = TakeHeaderLine(input);
  if (result == TLineResult::kTooLong) return TResponseEvent::kFailed;
  if (result == TLineResult::kNeedMore) return TResponseEvent::kNeedMore;
  const bool interim = state_ == TResponseState::kInterimHeader;
  if (line_.Line().empty()) {
    if (interim) {
      // The real answer's header starts its count afresh; the interim header's lines were counted
      // but neither kept nor reported.
      header_size_ = 0;
      SetState(TResponseState::kStatusLine);
      return TResponseEvent::kNeedMore;
    }
    return DecideFraming() ? TResponseEvent::kHeaderEnd : TResponseEvent::kFailed;
  }
  if (interim) return TResponseEvent::kNeedMore;
  return AddField(line_.Line()) ? TResponseEvent::kHeaderLine : TResponseEvent::kFailed;
}

bool TResponseParser::AddField(std::string_view line) {
  if (IsBlank(line.front())) {
    // An old-style continuation line: it goes on with the field before it.
    if (fields_.empty()) return Refuse("bad header line");
    std::string& value = fields_.back().value;
    const std::string_view more = TrimBlanks(line);
    // Field "X: a" followed by "\t b" gives "a b"; a continuation of blanks only changes nothing.
    if (!more.empty()) value += (value.empty() ? "" : " ") + std::string(more);
    return true;
  }
  const size_t colon = line.find(':');
  // A line without a colon, with an empty name, or with a blank before the colon, as in
  // "Content-Length : 5", fails the answer.
  if (colon == std::string_view::npos || colon == 0 || IsBlank(line[colon - 1])) {
    return Refuse("bad header line");
  }
  // The name is kept as written and the value trimmed; repeated names are all kept, in order.
  fields_.push_back({std::string(line.substr(0, colon)), std::string(TrimBlanks(line.substr(colon + 1)))});
  return true;
}

bool TResponseParser::DecideFraming() {
  std::optional<int64_t> length;
  for (const TField& field : fields_) {
    if (!EqualsIgnoringAsciiCase(field.name, "Content-Length")) continue;
    const auto value = PlainDecimal(field.value);
    if (!value) return Refuse("Content-Length is not a plain decimal number");
    // Repeated Content-Length fields are accepted only when equal: "5" twice passes, while "5" and
    // "6" fail.
    if (length && *length != *value) return Refuse("conflicting Content-Length values");
    length = value;
  }
  bool coded = false;
  bool chunked = false;
  for (const TField& field : fields_) {
    if (!EqualsIgnoringAsciiCase(field.name, "Transfer-Encoding")) continue;
    coded = true;
    // Only a last coding of "chunked" marks the body's end.
    std::string_view codings = field.value;
    const size_t comma = codings.rfind(',');
    // Each Transfer-Encoding field overwrites chunked, so the last field's last coding decides:
    // "gzip, chunked" is chunked, "chunked, gzip" is not.
    chunked = EqualsIgnoringAsciiCase(TrimBlanks(comma == std::string_view::npos ? codings : codings.substr(comma + 1)), "chunked");
  }
  // HTTP/1.0 has no transfer codings, and a length beside one is ignored:
  // either may be a server and something on the way reading the answer's
  // end differently.
  framing_doubtful_ = coded && (before_1_1_ || length);
  // The cases are tried in order. A 204 with Content-Length 10 has no body, and chunked beats any
  // length. A length counts only when there is no Transfer-Encoding at all, with 0 meaning no
  // body. A 302 with neither has none, and otherwise the body runs until close.
  if (NeverHasBody(status_code_)) {
    framing_ = TBodyFraming::kNone;
  } else if (chunked) {
    framing_ = TBodyFraming::kChunked;
  } else if (length && !coded) {
    framing_ = *length == 0 ? TBodyFraming::kNone : TBodyFraming::kContentLength;
    content_length_ = *length;
  } else if (HasNoBodyUnlessFramed(status_code_)) {
    framing_ = TBodyFraming::kNone;
  } else {
    framing_ = TBodyFraming::kUntilClose;
  }
  switch (framing_) {
    case TBodyFraming::kNone: SetState(TResponseState::kDone); break;
    case TBodyFraming::kContentLength: SetState(TResponseState::kBodyByLength); break;
    case TBodyFraming::kChunked: SetState(TResponseState::kBodyChunked); break;
    case TBodyFraming::kUntilClose: SetState(TResponseState::kBodyUntilClose); break;
  }
  return true;
}

TResponseEvent TResponseParser::ReadBodyByLength(std::string_view& input) {
  if (input.empty()) return TResponseEvent::kNeedMore;
  const int64_t remaining = content_length_ - body_bytes_;
  // With a length of 10, 4 bytes already read and 20 bytes given, 6 are taken and 14 stay in input
  // for whatever follows.
  const size_t size = static_cast<size_t>(std::min<int64_t>(remaining, static_cast<int64_t>(input.size())));
  body_data_ = input.substr(0, size);
  input.remove_prefix(size);
  body_bytes_ += static_cast<int64_t>(size);
  // On the last byte the state turns to kDone, but kBodyData is still returned; the next call
  // gives kAnswerEnd.
  if (body_bytes_ == content_length_) SetState(TResponseState::kDone);
  return TResponseEvent::kBodyData;
}

TResponseEvent TResponseParser::ReadBodyChunked(std::string_view& input) {
  switch (chunks_.Next(input)) {
    case TChunkEvent::kNeedMore: return TResponseEvent::kNeedMore;
    case TChunkEvent::kData:
      body_data_ = chunks_.Data();
      body_bytes_ += static_cast<int64_t>(body_data_.size());
      return TResponseEvent::kBodyData;
    case TChunkEvent::kDone:
      SetState(TResponseState::kDone);
      return TResponseEvent::kAnswerEnd;
    case TChunkEvent::kFailed: return Fail(chunks_.ErrorText());
  }
  return TResponseEvent::kNeedMore;
}

TResponseEvent TResponseParser::ReadBodyUntilClose(std::string_view& input) {
  if (input.empty()) return TResponseEvent::kNeedMore;
  // The whole input is body: this answer's end comes only from ConnectionClosed.
  body_data_ = input;
  body_bytes_ += static_cast<int64_t>(input.size());
  input = {};
  return TResponseEvent::kBodyData;
}

TCloseVerdict TResponseParser::ConnectionClosed() {
  // A close is a proper end only for a body read until close, an answer already done, or a chunked
  // body whose last chunk was seen; a failed answer counts as having no status line.
  switch (state_) {
    case TResponseState::kStatusLine:
    case TResponseState::kInterimHeader:
    case TResponseState::kFailed: return TCloseVerdict::kNoStatusLine;
    case TResponseState::kHeaderLines: return TCloseVerdict::kHeaderCutShort;
    case TResponseState::kBodyByLength: return TCloseVerdict::kBodyCutShort;
    case TResponseState::kBodyChunked:
      if (!chunks_.LastChunkSeen()) return TCloseVerdict::kLastChunkMissing;
      break;
    case TResponseState::kBodyUntilClose:
    case TResponseState::kDone: break;
  }
  SetState(TResponseState::kDone);
  return TCloseVerdict::kAnswerComplete;
}

std::optional<std::string_view> TResponseParser::FieldValue(std::string_view name) const {
  for (const TField& field : fields_) {
    // The first field of the name wins; the view points into the stored field.
    if (EqualsIgnoringAsciiCase(field.name, name)) return field.value;
  }
  return std::nullopt;
}

bool TResponseParser::FieldHasToken(std::string_view name, std::string_view token) const {
  for (const TField& field : fields_) {
    if (!EqualsIgnoringAsciiCase(field.name, name)) continue;
    std::string_view values = field.value;
    while (!values.empty()) {
      // "Connection: Keep-Alive, close" holds the token "close": each comma-separated piece is
      // trimmed and compared ignoring case.
      const size_t comma = std::min(values.find(','), values.size());
      if (EqualsIgnoringAsciiCase(TrimBlanks(values.substr(0, comma)), token)) return true;
      // The min keeps the last piece, which has no comma after it, from stepping past the end.
      values.remove_prefix(std::min(comma + 1, values.size()));
    }
  }
  return false;
}

// Refuse serves checks that answer a bool, Fail those that answer an event; both leave the parser
// in kFailed with the text.
bool TResponseParser::Refuse(std::string text) {
  Fail(std::move(text));
  return false;
}

TResponseEvent TResponseParser::Fail(std::string text) {
  error_ = std::move(text);
  SetState(TResponseState::kFailed);
  return TResponseEvent::kFailed;
}

}  // namespace gs
