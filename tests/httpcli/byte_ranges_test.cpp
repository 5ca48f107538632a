// Continuing a body: the Range lines, Content-Range, the validators an
// answer gives, and what each answer to a range request is for the file.
#include "httpcli/byte_ranges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory_receive_stream.h"
#include "httpcli/body_gate_stream.h"
#include "httpcli/request.h"

namespace gs {
namespace {

// The parser after the header of this answer (CR LF added to each line).
TResponseParser HeaderOf(const std::vector<std::string_view>& lines) {
  // The lines are joined with CR LF and closed with an empty line, which is what ends a header.
  std::string text;
  for (std::string_view line : lines) text += std::string(line) + "\r\n";
  text += "\r\n";
  TResponseParser parser;
  std::string_view input = text;
  // Feeds the text to the parser until it reports the header's end; the break keeps a header with
  // no end from looping forever once the input is used up.
  while (parser.Next(input) != TResponseEvent::kHeaderEnd) {
    EXPECT_FALSE(input.empty()) << "no header end in: " << text;
    if (input.empty()) break;
  }
  return parser;
}

// Joins the lines with plain line feeds; the result only labels failure messages.
std::string Joined(const std::vector<std::string_view>& lines) {
  std::string text;
  for (std::string_view line : lines) text += std::string(line) + "\n";
  return text;
}

// The answer's own Date line; the Last-Modified cases below lie one second before it, exactly at
// it, and an hour before it.
constexpr char kDate[] = "Date: Thu, 17 Dec 2026 10:00:00 GMT";
// A strong entity tag, used as the validator of the file being continued.
constexpr char kTag[] = "\"5f2a-1000\"";

TEST(RangeRequest, AsksForTheRestAndNamesTheValidator) {
  THttpCliSettings settings;
  // The three fields are where the rest begins, the validator sent as If-Range and where the range
  // ends; no end asks for everything from the first byte on.
  settings.Range = TRangeRequest{943718400, "\"5f2a-1000\"", std::nullopt};
  EXPECT_EQ(BuildRequest(settings, SplitUrl("http://h/a.pak")),
            "GET /a.pak HTTP/1.0\r\nAccept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
            "User-Agent: Mozilla/3.0123 (compatible)\r\nHost: h\r\nConnection: keep-alive\r\n"
            "Range: bytes=943718400-\r\n"
            "If-Range: \"5f2a-1000\"\r\n\r\n");
  // Without a validator no If-Range line is sent at all.
  EXPECT_EQ(RangeRequestLines({7, std::nullopt, std::nullopt}), "Range: bytes=7-\r\n");
  // An end closes the range: "bytes=7-65543".
  EXPECT_EQ(RangeRequestLines({7, kTag, 65543}), "Range: bytes=7-65543\r\nIf-Range: \"5f2a-1000\"\r\n");
}

// A range is taken only as first-last/total with first not after last and last before the total;
// "*" is an unknown total, the unit's case is ignored, and a total too large for the number type
// is refused.
TEST(ContentRange, TakesOnlyAWellFormedRange) {
  struct Case {
    const char* text;
    std::optional<TContentRange> range;
  } cases[] = {
      {"bytes 100-999/1000", TContentRange{100, 999, 1000}},
      {"bytes 0-0/1", TContentRange{0, 0, 1}},
      {"BYTES 5-9/*", TContentRange{5, 9, std::nullopt}},
      {"bytes 100-999/999", std::nullopt},  // ends past the total
      {"bytes 9-5/10", std::nullopt},
      {"bytes */1000", std::nullopt},  // what a 416 sends
      {"bytes 1-2", std::nullopt},
      {"items 1-2/3", std::nullopt},
      {"bytes -1-2/3", std::nullopt},
      {"bytes 1-2/99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto range = ParseContentRange(c.text);
    // ASSERT, because reading the fields of an expected range that is absent would be invalid.
    ASSERT_EQ(range.has_value(), c.range.has_value()) << c.text;
    if (!range) continue;
    EXPECT_EQ(range->first, c.range->first) << c.text;
    EXPECT_EQ(range->last, c.range->last) << c.text;
    EXPECT_EQ(range->total, c.range->total) << c.text;
  }
}

// The length comes from Content-Length, or from Content-Range's total on a 206 (100 here, not the
// 90 bytes sent); a strong ETag is the validator before a Last-Modified, a weak one is never
// taken, and a chunked body has no length.
TEST(ResumeFacts, AreTheLengthAndAStrongValidator) {
  struct Case {
    std::vector<std::string_view> header;
    std::optional<TResumeFacts> facts;
  } cases[] = {
      {{"HTTP/1.1 200 OK", "Content-Length: 1000", "ETag: \"5f2a-1000\""}, TResumeFacts{1000, kTag}},
      {{"HTTP/1.1 200 OK", "Content-Length: 1000", "ETag: W/\"weak\""}, TResumeFacts{1000, std::nullopt}},
      // A date is strong only a second or more before the answer's Date.
      {{"HTTP/1.1 200 OK", "Last-Modified: Thu, 17 Dec 2026 09:59:59 GMT", kDate, "Transfer-Encoding: chunked"},
       TResumeFacts{std::nullopt, "Thu, 17 Dec 2026 09:59:59 GMT"}},
      {{"HTTP/1.1 200 OK", "Last-Modified: Thu, 17 Dec 2026 10:00:00 GMT", kDate, "Content-Length: 5"},
       TResumeFacts{5, std::nullopt}},
      {{"HTTP/1.1 200 OK", "Last-Modified: Thu, 17 Dec 2026 09:00:00 GMT", "Content-Length: 5"},
       TResumeFacts{5, std::nullopt}},
      {{"HTTP/1.1 200 OK", "ETag: \"a\"", "Last-Modified: Thu, 17 Dec 2026 09:00:00 GMT", kDate},
       TResumeFacts{std::nullopt, "\"a\""}},
      {{"HTTP/1.1 206 Partial Content", "Content-Range: bytes 10-99/100", "Content-Length: 90"},
       TResumeFacts{100, std::nullopt}},
      // Neither a length nor a validator: nothing to continue by.
      {{"HTTP/1.0 200 OK"}, std::nullopt},
      {{"HTTP/1.1 200 OK", "Transfer-Encoding: chunked", "ETag: W/\"weak\""}, std::nullopt},
  };
  // Compares whole optional facts, so both the length and the validator must match, or both be
  // absent.
  for (const Case& c : cases) EXPECT_EQ(ResumeFactsOf(HeaderOf(c.header)), c.facts) << Joined(c.header);
}

TEST(JudgeAnswer, TakesARangeOnlyWhenItIsExactlyTheRest) {
  // The rest is asked for from byte 400 with kTag as validator, and the file is known to be 1000
  // bytes long.
  const TRangeRequest range{400, kTag, std::nullopt};
  const TResumeFacts facts{1000, kTag};
  struct Case {
    std::vector<std::string_view> header;
    TAnswerBody body;
  } cases[] = {
      {{"HTTP/1.1 206 Partial Content", "Content-Range: bytes 400-999/1000", "ETag: \"5f2a-1000\""},
       TAnswerBody::kRest},
      {{"HTTP/1.1 206 Partial Content", "Content-Range: bytes 400-999/1000"}, TAnswerBody::kRest},
      {{"HTTP/1.1 206 Partial Content", "Content-Range: bytes 400-999/1000", "Content-Length: 600"},
       TAnswerBody::kRest},
      // A length that is not the range's: not the part asked for.
      {{"HTTP/1.1 206 Partial Content", "Content-Range: bytes 400-999/1000", "Content-Length: 599"},
       TAnswerBody::kStartOver},
      {{"HTTP/1.1 206 Partial Content", "Content-Range: bytes 400-999/1000", "Content-Length: 601"},
       TAnswerBody::kStartOver},
      {{"HTTP/1.1 206 Partial Content", "Content-Range: bytes 400-999/1000", "Content-Length: 0"},
       TAnswerBody::kStartOver},
      {{"HTTP/1.1 206 Partial Content", "Content-Range: bytes 400-999/1000", "Transfer-Encoding: chunked"},
       TAnswerBody::kRest},
      {{"HTTP/1.1 206 Partial Content", "Content-Range: bytes 0-999/1000"}, TAnswerBody::kStartOver},
      {{"HTTP/1.1 206 Partial Content", "Content-Range: bytes 400-999/2000"}, TAnswerBody::kStartOver},
      {{"HTTP/1.1 206 Partial Content", "Content-Range: bytes 400-499/1000"}, TAnswerBody::kStartOver},
      {{"HTTP/1.1 206 Partial Content", "Content-Range: bytes 400-999/*"}, TAnswerBody::kStartOver},
      {{"HTTP/1.1 206 Partial Content"}, TAnswerBody::kStartOver},
      {{"HTTP/1.1 206 Partial Content", "Content-Range: bytes 400-999/1000", "ETag: \"other\""},
       TAnswerBody::kStartOver},
      {{"HTTP/1.1 416 Range Not Satisfiable", "Content-Range: bytes */1000"}, TAnswerBody::kStartOver},
      {{"HTTP/1.1 200 OK", "Content-Length: 1000"}, TAnswerBody::kWhole},
      {{"HTTP/1.1 302 Found", "Location: http://cdn/a.pak"}, TAnswerBody::kNotTheFile},
      {{"HTTP/1.1 404 Not Found"}, TAnswerBody::kNotTheFile},
  };
  // Each header goes through HeaderOf, so the judging sees a parser that has just read the
  // header's end.
  for (const Case& c : cases) EXPECT_EQ(JudgeAnswer(HeaderOf(c.header), range, facts), c.body) << Joined(c.header);
}

// With no range asked and no facts known, a 200 is the whole file, and a 206 or 416 is not an
// answer to this request.
TEST(JudgeAnswer, WithoutARangeAskedEveryTwoHundredIsTheWholeAndAPartIsNot) {
  struct Case {
    std::vector<std::string_view> header;
    TAnswerBody body;
  } cases[] = {
      {{"HTTP/1.1 200 OK"}, TAnswerBody::kWhole},
      {{"HTTP/1.1 206 Partial Content", "Content-Range: bytes 0-9/10"}, TAnswerBody::kNotTheFile},
      {{"HTTP/1.1 416 Range Not Satisfiable"}, TAnswerBody::kNotTheFile},
  };
  for (const Case& c : cases) EXPECT_EQ(JudgeAnswer(HeaderOf(c.header), std::nullopt, {}), c.body) << Joined(c.header);
}

TEST(JudgePieceAnswer, TakesOnlyATwoHundredSixOfExactlyThePieceWithItsLength) {
  // One piece, bytes 400 to 499: 100 bytes.
  const TRangeRequest piece{400, kTag, 499};
  struct Case {
    std::vector<std::string_view> header;
    TResumeFacts facts;
    // A piece needs a 206 of exactly 400-499 with the known total 1000, a Content-Length of 100
    // and no chunking; when the facts know a validator the answer must carry the same ETag, and
    // when they know none, the answer's ETag is accepted.
    TPieceAnswer answer;
  } cases[] = {
      {{"HTTP/1.1 206 Partial Content", "Content-Range: bytes 400-499/1000", "Content-Length: 100", "ETag: \"5f2a-1000\""},
       {1000, kTag}, TPieceAnswer::kPiece},
      // The first piece tells the validator.
      {{"HTTP/1.1 206 Partial Content", "Content-Range: bytes 400-499/1000", "Content-Length: 100", "ETag: \"x\""},
       {1000, std::nullopt}, TPieceAnswer::kPiece},
      {{"HTTP/1.1 206 Partial Content", "Content-Range: bytes 400-499/1000", "Content-Length: 100", "ETag: \"x\""},
       {1000, kTag}, TPieceAnswer::kNotThePiece},
      {{"HTTP/1.1 206 Partial Content", "Content-Range: bytes 400-499/1000", "Content-Length: 100"},
       {1000, kTag}, TPieceAnswer::kNotThePiece},
      {{"HTTP/1.1 206 Partial Content", "Content-Range: bytes 400-499/1000", "Transfer-Encoding: chunked"},
       {1000, std::nullopt}, TPieceAnswer::kNotThePiece},
      {{"HTTP/1.1 206 Partial Content", "Content-Range: bytes 400-499/1000", "Content-Length: 99"},
       {1000, std::nullopt}, TPieceAnswer::kNotThePiece},
      {{"HTTP/1.1 206 Partial Content", "Content-Range: bytes 400-999/1000", "Content-Length: 600"},
       {1000, std::nullopt}, TPieceAnswer::kNotThePiece},
      {{"HTTP/1.1 206 Partial Content", "Content-Range: bytes 400-499/1001", "Content-Length: 100"},
       {1000, std::nullopt}, TPieceAnswer::kNotThePiece},
      {{"HTTP/1.1 206 Partial Content", "Content-Range: bytes 400-499/*", "Content-Length: 100"},
       {1000, std::nullopt}, TPieceAnswer::kNotThePiece},
      {{"HTTP/1.1 200 OK", "Content-Length: 1000"}, {1000, kTag}, TPieceAnswer::kWhole},
      {{"HTTP/1.1 302 Found", "Location: http://cdn/a.pak"}, {1000, kTag}, TPieceAnswer::kFollowed},
      {{"HTTP/1.1 416 Range Not Satisfiable"}, {1000, kTag}, TPieceAnswer::kNotThePiece},
      {{"HTTP/1.1 404 Not Found"}, {1000, kTag}, TPieceAnswer::kNotThePiece},
  };
  // A 200 is the whole file, a 302 is followed, and any other answer, a 416 included, is not the
  // piece.
  for (const Case& c : cases) {
    EXPECT_EQ(JudgePieceAnswer(HeaderOf(c.header), piece, c.facts), c.answer) << Joined(c.header);
  }
}

TEST(HttpDate, ReadsThePreferredFormOnly) {
  // Seconds since the epoch; the epoch's own date gives 0.
  EXPECT_EQ(HttpDateSeconds("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
  EXPECT_EQ(HttpDateSeconds("Thu, 01 Jan 1970 00:00:00 GMT"), 0);
  // Only the preferred form with a GMT zone is read: the two obsolete forms, a day the month does
  // not have, hour 24, another zone name and an unknown month are all refused.
  for (const char* text : {"Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994",
                           "Sun, 31 Feb 1994 08:49:37 GMT", "Sun, 06 Nov 1994 24:49:37 GMT",
                           "Sun, 06 Nov 1994 08:49:37 UTC", "Sun, 06 Xyz 1994 08:49:37 GMT"}) {
    EXPECT_EQ(HttpDateSeconds(text), std::nullopt) << text;
  }
}

TEST(BodyGateStream, LetsOnlyTheFilesBodiesThroughAndKeepsTheClientsCount) {
  TMemoryReceiveStream file;
  file.Write("kept", 4);
  // The gate stands in front of the file stream and keeps a size of its own.
  TBodyGateStream gate(file);
  // A relocation's body passes by; the client cuts it back to where it began.
  gate.Open(false);
  gate.Write("<html>moved</html>", 18);
  EXPECT_EQ(gate.Size(), 22);
  // Cutting back to 4 brings the count to where the passed-by body began, without touching the
  // file's 4 bytes.
  gate.Truncate(4);
  EXPECT_EQ(gate.Size(), 4);
  // Opened with true, writes reach the file after what it already holds.
  gate.Open(true);
  gate.Write("-rest", 5);
  EXPECT_EQ(file.Bytes(), "kept-rest");
  // The whole body anew is written from the start.
  gate.Truncate(0);
  gate.Write("whole", 5);
  EXPECT_EQ(file.Bytes(), "whole");
}

}  // namespace
}  // namespace gs
