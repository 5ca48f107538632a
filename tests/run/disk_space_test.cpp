// Whether a body fits the disk, asked at its header.
#include "run/disk_space.h"

#include <gtest/gtest.h>

#include "core/text.h"

namespace gs {
namespace {

// Parses the header to its end. On empty input the loop records a failure and stops instead of
// calling Next again.
TResponseParser HeaderOf(std::string bytes) {
  TResponseParser parser;
  std::string_view input = bytes;
  while (parser.Next(input) != TResponseEvent::kHeaderEnd) {
    if (input.empty()) ADD_FAILURE() << "no header end in " << bytes;
    if (input.empty()) break;
  }
  return parser;
}

// The cases trace BytesToCome. Content-Length wins when present, even with a SUM check. Without
// it, the SUM size less the kept bytes is used; until the close with SUM 5000 and 4000 kept gives
// 1000. An AtMost limit caps a known length, 3000 to 1000, but gives no figure alone.
TEST(DiskSpace, KnowsTheBytesToComeFromTheLengthOrTheSumLine) {
  const TBodyCheck sum = TBodyCheck::Exactly({5000, {}});
  const TBodyCheck at_most = TBodyCheck::AtMost(1000);
  const std::string with_length = "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n";
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string until_close = "HTTP/1.0 200 OK\r\n\r\n";
  const std::string rest = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 4000-4999/5000\r\n"
                           "Content-Length: 1000\r\n\r\n";
  struct Case {
    const char* what;
    std::string header;
    const TBodyCheck* check;
    int64_t kept;
    std::optional<int64_t> coming;
  } cases[] = {
      {"Content-Length, no check", with_length, nullptr, 0, 3000},
      {"Content-Length before the SUM size", with_length, &sum, 0, 3000},
      {"chunked, no check: unknown", chunked, nullptr, 0, std::nullopt},
      {"until the close, no check: unknown", until_close, nullptr, 0, std::nullopt},
      {"chunked, the SUM size", chunked, &sum, 0, 5000},
      {"until the close, the SUM size less the kept bytes", until_close, &sum, 4000, 1000},
      {"the rest of a continued file", rest, &sum, 4000, 1000},
      {"a longer body stops at the limit", with_length, &at_most, 0, 1000},
      {"chunked within a limit only: unknown", chunked, &at_most, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case is parsed from its own header, so the cases share no parser state.
    EXPECT_EQ(BytesToCome(HeaderOf(c.header), c.check, c.kept), c.coming) << c.what;
  }
}

// No reason when the bytes needed are at most the free bytes, including 0 of 0. One byte over
// names both figures.
TEST(DiskSpace, NamesBothFiguresWhenTheBodyDoesNotFit) {
  struct Case {
    int64_t needed;
    uint64_t free;
    std::optional<std::wstring> reason;
  } cases[] = {
      {3000, 3000, std::nullopt},
      {3000, 1u << 30, std::nullopt},
      {0, 0, std::nullopt},
      {3001, 3000, L"空き容量が足りません (必要 3001 バイト、空き 3000 バイト)"},
      {1, 0, L"空き容量が足りません (必要 1 バイト、空き 0 バイト)"},
  };
  for (const Case& c : cases) {
    const std::optional<std::wstring> reason = NoRoomReason(c.needed, c.free);
    // Both sides become "fits" or the UTF-8 text, so a mismatch prints readably.
    EXPECT_EQ(reason ? WideToUtf8(*reason) : "fits", c.reason ? WideToUtf8(*c.reason) : "fits")
        << c.needed << " of " << c.free;
  }
}

}  // namespace
}  // namespace gs
