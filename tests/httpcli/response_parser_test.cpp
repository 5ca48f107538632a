/*
 * Checks TResponseParser, a pull parser fed a string_view. Each Next call takes what it can from
 * the front of the view and returns one event: status line, header line, header end, a piece of
 * body, answer end, failure, or a call for more input. The event's details are then read from
 * accessors. Transcript turns the events into one line of text, and ExpectTranscript demands that
 * same line however the input is split. The parser must therefore keep partial lines across calls.
 * The cases cover framing by length, chunks or close, the codes that never have a body, early
 * closes judged by ConnectionClosed, and the size limits on headers.
 */
#include "httpcli/response_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gs {
namespace {

// The label used in transcripts; "?" stands for a value outside the listed cases.
const char* FramingName(TBodyFraming framing) {
  switch (framing) {
    case TBodyFraming::kNone: return "none";
    case TBodyFraming::kContentLength: return "length";
    case TBodyFraming::kChunked: return "chunked";
    case TBodyFraming::kUntilClose: return "until-close";
  }
  return "?";
}

// The label used in transcripts for ConnectionClosed's verdict; "?" stands for a value outside the
// listed cases.
const char* VerdictName(TCloseVerdict verdict) {
  switch (verdict) {
    case TCloseVerdict::kAnswerComplete: return "complete";
    case TCloseVerdict::kNoStatusLine: return "no-status-line";
    case TCloseVerdict::kHeaderCutShort: return "header-cut-short";
    case TCloseVerdict::kBodyCutShort: return "body-cut-short";
    case TCloseVerdict::kLastChunkMissing: return "last-chunk-missing";
  }
  return "?";
}

// Feeds the pieces in order and writes down what the parser told, joining
// body bytes so that the transcript does not depend on how the bytes were
// split. With close, the connection closes after the last piece.
std::string Transcript(const std::vector<std::string_view>& pieces, bool close) {
  TResponseParser parser;
  std::string out;
  std::string body;
  // The bytes left unread once the answer ended: the rest of the current piece and every later
  // piece.
  std::string after;
  bool stopped = false;
  // stopped marks the end of the answer or a failure. failed also drops later pieces, so after
  // stays empty on failure.
  bool failed = false;
  // Body bytes are gathered and written as one entry before the next non-body event. A body spread
  // over many kBodyData events then reads the same as one.
  auto flush_body = [&] {
    if (!body.empty()) out += "body[" + body + "] ";
    body.clear();
  };
  for (std::string_view piece : pieces) {
    if (stopped) {
      if (!failed) after.append(piece);
      continue;
    }
    // Calls Next until it asks for more. One piece can yield many events, and all of them are
    // taken before the next piece is fed.
    for (;;) {
      const TResponseEvent event = parser.Next(piece);
      if (event == TResponseEvent::kNeedMore) break;
      if (event == TResponseEvent::kBodyData) {
        // The body bytes of this event are copied before Next is called again.
        body.append(parser.BodyData());
        continue;
      }
      flush_body();
      if (event == TResponseEvent::kStatusLine) {
        out += "status[" + std::to_string(parser.StatusCode()) + "|" + parser.ReasonPhrase() + "] ";
      } else if (event == TResponseEvent::kHeaderLine) {
        out += "line[" + std::string(parser.Line()) + "] ";
      } else if (event == TResponseEvent::kHeaderEnd) {
        out += std::string("header-end[") + FramingName(parser.Framing()) + "] ";
      } else if (event == TResponseEvent::kAnswerEnd) {
        out += "end ";
        stopped = true;
        // Next has dropped the bytes it used, so piece now holds only what follows the answer.
        after.append(piece);
        break;
      } else if (event == TResponseEvent::kFailed) {
        out += "failed[" + parser.ErrorText() + "] ";
        stopped = failed = true;
        break;
      }
    }
  }
  flush_body();
  if (!after.empty()) out += "after[" + after + "] ";
  // ConnectionClosed is asked only if the answer neither ended nor failed. Its verdict says
  // whether the close completed the answer, as for a body that runs until the close, or cut it
  // short.
  if (close && !stopped) out += std::string("closed[") + VerdictName(parser.ConnectionClosed()) + "] ";
  // Drops the blank after the last entry; an empty transcript stays empty.
  if (!out.empty()) out.pop_back();
  return out;
}

// The same transcript whether the input comes whole, byte by byte, or split
// in two at any offset (every offset for small inputs).
void ExpectTranscript(const std::string& input, bool close, const std::string& expected) {
  EXPECT_EQ(Transcript({input}, close), expected) << "whole";
  std::vector<std::string_view> bytes;
  for (size_t i = 0; i < input.size(); ++i) bytes.push_back(std::string_view(input).substr(i, 1));
  EXPECT_EQ(Transcript(bytes, close), expected) << "byte by byte";
  // Inputs up to 4096 bytes are split at every offset. Longer ones are split about 97 times: a
  // 70,013-byte input steps by 721.
  const size_t step = input.size() <= 4096 ? 1 : input.size() / 97;
  for (size_t split = 1; split < input.size(); split += step) {
    const std::string_view all(input);
    // ASSERT stops at the first split that differs, so one failing case reports a single split
    // rather than hundreds.
    ASSERT_EQ(Transcript({all.substr(0, split), all.substr(split)}, close), expected) << "split at " << split;
  }
}

struct ParseCase {
  const char* name;
  std::string input;
  bool close;  // the connection closes after the input
  std::string expected;
};

// Framing follows these rules. Transfer-Encoding chunked, in any letter case, wins over
// Content-Length, and any other coding runs until the close. Content-Length 0 gives none, and no
// length at all runs until the close. 100 answers are passed over whole, and 101, 204 and 304
// never have a body, whatever their fields say. 301, 302, 401 and 407 without a length have none,
// while 303 and 404 run until the close. The reason phrase is everything after the one blank after
// the code.
const std::vector<ParseCase>& ParseCases() {
  // Built once and shared by every test that asks for it. A close counts as complete only for a
  // body that runs until the close, or once the last chunk has come, even inside the trailer. A
  // close before a status line, counting 100 answers, reports no status line. Failures: a code
  // that is not three digits, a version without digits, or an empty first line. A header line with
  // no colon, with a blank before the colon, or a folded line with no field before it also fails.
  // So does a Content-Length that is not a bare decimal below 2^63, or two that differ. Chunk
  // sizes are hex up to 63 bits.
  static const std::vector<ParseCase> cases = {
      {"content-length body", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false,
       "status[200|OK] line[Content-Length: 5] header-end[length] body[hello] end"},
      {"bytes after the answer stay in the input", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhiXYZ", false,
       "status[200|OK] line[Content-Length: 2] header-end[length] body[hi] end after[XYZ]"},
      {"reason phrase with blanks", "HTTP/1.1 404 Not Found\r\nContent-Length: 1\r\n\r\nx", false,
       "status[404|Not Found] line[Content-Length: 1] header-end[length] body[x] end"},
      {"reason phrase keeps everything after one blank", "HTTP/1.0 200  two  blanks \r\n\r\n", true,
       "status[200| two  blanks ] header-end[until-close] closed[complete]"},
      {"status line without reason", "HTTP/1.1 204\r\n\r\n", false, "status[204|] header-end[none] end"},
      {"five header lines", "HTTP/1.1 200 OK\r\nA: 1\r\nB: 2\r\nC: 3\r\nContent-Length: 0\r\n\r\n", false,
       "status[200|OK] line[A: 1] line[B: 2] line[C: 3] line[Content-Length: 0] header-end[none] end"},
      {"bare LF line ends", "HTTP/1.0 200 OK\nContent-Length: 3\n\nabc", false,
       "status[200|OK] line[Content-Length: 3] header-end[length] body[abc] end"},
      {"100 Continue passed over",
       "HTTP/1.1 100 Continue\r\nX: y\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi", false,
       "status[200|OK] line[Content-Length: 2] header-end[length] body[hi] end"},
      {"two 100 answers", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n",
       false, "status[204|No Content] header-end[none] end"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;name=v\r\n world\r\n0\r\n\r\nNEXT",
       false, "status[200|OK] line[Transfer-Encoding: chunked] header-end[chunked] body[hello world] end after[NEXT]"},
      {"chunked with hex sizes, blanks and a trailer",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\nA \r\n0123456789\r\n00\r\nX-Sum: 1\r\n\r\n", false,
       "status[200|OK] line[Transfer-Encoding: Chunked] header-end[chunked] body[0123456789] end"},
      {"chunked wins over content-length",
       "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n", false,
       "status[200|OK] line[Content-Length: 100] line[Transfer-Encoding: chunked] header-end[chunked] body[x] end"},
      {"other coding runs until the close", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nzz", true,
       "status[200|OK] line[Transfer-Encoding: gzip] header-end[until-close] body[zz] closed[complete]"},
      {"body until the close", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\nabc\r\ndef", true,
       "status[200|OK] line[Server: x] header-end[until-close] body[abc\r\ndef] closed[complete]"},
      {"content-length 0", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nX", false,
       "status[200|OK] line[Content-Length: 0] header-end[none] end after[X]"},
      {"302 without length has no body", "HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\n", false,
       "status[302|Found] line[Location: /x] header-end[none] end"},
      {"302 with a length has its body", "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 3\r\n\r\nabc", false,
       "status[302|Found] line[Location: /x] line[Content-Length: 3] header-end[length] body[abc] end"},
      {"301 without length", "HTTP/1.0 301 Moved\r\n\r\n", false, "status[301|Moved] header-end[none] end"},
      {"401 without length", "HTTP/1.0 401 Unauthorized\r\n\r\n", false, "status[401|Unauthorized] header-end[none] end"},
      {"407 without length", "HTTP/1.0 407 Proxy\r\n\r\n", false, "status[407|Proxy] header-end[none] end"},
      {"303 without length runs until the close", "HTTP/1.0 303 See Other\r\n\r\nab", true,
       "status[303|See Other] header-end[until-close] body[ab] closed[complete]"},
      {"404 without length runs until the close", "HTTP/1.0 404 Not Found\r\n\r\n<html>", true,
       "status[404|Not Found] header-end[until-close] body[<html>] closed[complete]"},
      {"304 never has a body", "HTTP/1.1 304 Not Modified\r\nContent-Length: 99\r\n\r\n", false,
       "status[304|Not Modified] line[Content-Length: 99] header-end[none] end"},
      {"204 never has a body", "HTTP/1.1 204 No Content\r\nTransfer-Encoding: chunked\r\n\r\n", false,
       "status[204|No Content] line[Transfer-Encoding: chunked] header-end[none] end"},
      {"101 has no body", "HTTP/1.1 101 Switching\r\n\r\n", false, "status[101|Switching] header-end[none] end"},
      {"folded header line", "HTTP/1.0 200 OK\r\nContent-Length:\r\n  4\r\n\r\nabcd", false,
       "status[200|OK] line[Content-Length:] line[  4] header-end[length] body[abcd] end"},
      {"equal content-lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nx", false,
       "status[200|OK] line[Content-Length: 1] line[Content-Length: 1] header-end[length] body[x] end"},
      {"content-length with blanks around it", "HTTP/1.1 200 OK\r\nContent-Length:  \t2 \r\n\r\nab", false,
       "status[200|OK] line[Content-Length:  \t2 ] header-end[length] body[ab] end"},
      // The connection closing early.
      {"closed before anything", "", true, "closed[no-status-line]"},
      {"closed in the status line", "HTTP/1.1 200", true, "closed[no-status-line]"},
      {"closed after a 100", "HTTP/1.1 100 Continue\r\n\r\n", true, "closed[no-status-line]"},
      {"closed in the header", "HTTP/1.1 200 OK\r\nContent-Le", true, "status[200|OK] closed[header-cut-short]"},
      {"closed in a content-length body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true,
       "status[200|OK] line[Content-Length: 10] header-end[length] body[abc] closed[body-cut-short]"},
      {"closed before the last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", true,
       "status[200|OK] line[Transfer-Encoding: chunked] header-end[chunked] body[abc] closed[last-chunk-missing]"},
      {"closed in the trailer after the last chunk",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\nX-T", true,
       "status[200|OK] line[Transfer-Encoding: chunked] header-end[chunked] body[abc] closed[complete]"},
      {"largest chunk size that fits 63 bits",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7FFFFFFFFFFFFFFF\r\nab", true,
       "status[200|OK] line[Transfer-Encoding: chunked] header-end[chunked] body[ab] closed[last-chunk-missing]"},
      // Broken and hostile answers.
      {"not HTTP", "<html>hello</html>\r\n", false, "failed[bad status line]"},
      {"status code of four digits", "HTTP/1.1 2000 OK\r\n", false, "failed[bad status line]"},
      {"status code of two digits", "HTTP/1.1 20 OK\r\n", false, "failed[bad status line]"},
      {"no version digits", "HTTP/ 200 OK\r\n", false, "failed[bad status line]"},
      {"empty line for a status line", "\r\nHTTP/1.1 200 OK\r\n", false, "failed[bad status line]"},
      {"header line without colon", "HTTP/1.1 200 OK\r\nBroken\r\n", false, "status[200|OK] failed[bad header line]"},
      {"blank before the colon", "HTTP/1.1 200 OK\r\nContent-Length : 5\r\n", false,
       "status[200|OK] failed[bad header line]"},
      {"continuation without a field", "HTTP/1.1 200 OK\r\n folded\r\n", false, "status[200|OK] failed[bad header line]"},
      {"content-length with a letter", "HTTP/1.1 200 OK\r\nContent-Length: 12a\r\n\r\n", false,
       "status[200|OK] line[Content-Length: 12a] failed[Content-Length is not a plain decimal number]"},
      {"negative content-length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false,
       "status[200|OK] line[Content-Length: -1] failed[Content-Length is not a plain decimal number]"},
      {"content-length with a plus sign", "HTTP/1.1 200 OK\r\nContent-Length: +5\r\n\r\n", false,
       "status[200|OK] line[Content-Length: +5] failed[Content-Length is not a plain decimal number]"},
      {"empty content-length", "HTTP/1.1 200 OK\r\nContent-Length: \r\n\r\n", false,
       "status[200|OK] line[Content-Length: ] failed[Content-Length is not a plain decimal number]"},
      {"content-length list", "HTTP/1.1 200 OK\r\nContent-Length: 5, 5\r\n\r\n", false,
       "status[200|OK] line[Content-Length: 5, 5] failed[Content-Length is not a plain decimal number]"},
      {"content-length beyond 63 bits", "HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775808\r\n\r\n", false,
       "status[200|OK] line[Content-Length: 9223372036854775808] failed[Content-Length is not a plain decimal number]"},
      {"conflicting content-lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", false,
       "status[200|OK] line[Content-Length: 1] line[Content-Length: 2] failed[conflicting Content-Length values]"},
      {"chunk size beyond 63 bits",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8000000000000000\r\n", false,
       "status[200|OK] line[Transfer-Encoding: chunked] header-end[chunked] failed[chunk size does not fit 63 bits]"},
      {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\n", false,
       "status[200|OK] line[Transfer-Encoding: chunked] header-end[chunked] failed[bad chunk size line]"},
      {"chunk data too long", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n", false,
       "status[200|OK] line[Transfer-Encoding: chunked] header-end[chunked] body[ab] failed[chunk data not followed by CR LF]"},
  };
  return cases;
}

// Every case runs whole, byte by byte and split in two.
TEST(ResponseParser, ReadsAnswersHoweverTheyAreSplit) {
  for (const ParseCase& c : ParseCases()) {
    SCOPED_TRACE(c.name);
    ExpectTranscript(c.input, c.close, c.expected);
  }
}

// FieldValue trims blanks on both sides of the value and gives nullopt for a field that is absent.
// FieldHasToken finds a token in a comma list, ignoring letter case in both the field name and the
// token.
TEST(ResponseParser, FieldsAreFoundWithoutRegardToLetterCase) {
  TResponseParser parser;
  std::string_view input = "HTTP/1.1 200 OK\r\nconnection: Close, Keep-Alive\r\nLOCATION:  /next \r\n\r\n";
  // Runs the parser to the end of the header, once every field is known.
  while (parser.Next(input) != TResponseEvent::kHeaderEnd) {
  }
  EXPECT_EQ(parser.FieldValue("Location"), "/next");
  EXPECT_EQ(parser.FieldValue("Server"), std::nullopt);
  EXPECT_TRUE(parser.FieldHasToken("Connection", "keep-alive"));
  EXPECT_TRUE(parser.FieldHasToken("Connection", "close"));
  EXPECT_FALSE(parser.FieldHasToken("Connection", "upgrade"));
}

struct LimitCase {
  const char* name;
  std::string input;
  std::string expected;
};

// A line of the status or header may hold 65536 bytes without its line end, whether that end is CR
// LF or LF. One byte more fails, even before the line ends. Chunk size lines have the same limit,
// and the whole header may hold 1048576 bytes.
TEST(ResponseParser, KeepsHostileHeadersWithinTheirLimits) {
  const std::string head = "HTTP/1.1 200 OK\r\n";
  // 3 + 65533 = 65536 bytes, exactly the limit.
  const std::string line_at_limit = "X: " + std::string(65536 - 3, 'a');
  const std::string line_over_limit = line_at_limit + "a";
  std::string big_block = head;
  const std::string block_line = "X: " + std::string(60000, 'b');
  while (big_block.size() <= 1024 * 1024) big_block += block_line + "\r\n";
  const LimitCase cases[] = {
      {"header line at the limit", head + line_at_limit + "\r\nContent-Length: 0\r\n\r\n",
       "status[200|OK] line[" + line_at_limit + "] line[Content-Length: 0] header-end[none] end"},
      {"header line at the limit with a bare LF", head + line_at_limit + "\n\n",
       "status[200|OK] line[" + line_at_limit + "] header-end[until-close] closed[complete]"},
      {"header line over the limit", head + line_over_limit + "\r\n",
       "status[200|OK] failed[header line longer than 65536 bytes]"},
      {"header line over the limit, never ended", head + line_over_limit + "aaaa",
       "status[200|OK] failed[header line longer than 65536 bytes]"},
      {"status line over the limit", "HTTP/1.1 200 " + std::string(70000, 'x'),
       "failed[header line longer than 65536 bytes]"},
      {"chunk size line over the limit",
       head + "Transfer-Encoding: chunked\r\n\r\n1;" + std::string(70000, 'e'),
       "status[200|OK] line[Transfer-Encoding: chunked] header-end[chunked] failed[chunk size line longer than 65536 bytes]"},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case closes after its input. Cases that fail never report the close.
    ExpectTranscript(c.input, true, c.expected);
  }
  SCOPED_TRACE("header block over the limit");
  // Only the failure text is pinned, not how many lines are reported before the limit is passed.
  // The byte-by-byte run must then give the same transcript as the whole one.
  const std::string block = Transcript({big_block}, false);
  EXPECT_EQ(block.substr(block.rfind("failed[")), "failed[header longer than 1048576 bytes]");
  std::vector<std::string_view> bytes;
  for (size_t i = 0; i < big_block.size(); ++i) bytes.push_back(std::string_view(big_block).substr(i, 1));
  EXPECT_EQ(Transcript(bytes, false), block);
}

}  // namespace
}  // namespace gs
