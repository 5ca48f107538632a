// How a server is asked for a game file, and the name of the file it answers
// with on this system (Linux: the decoded bytes themselves).
#include "tools/publish_upinfo/served_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace gs {
namespace {

// Shift-JIS ステージ.txt and 表.dat (whose second byte is "\").
const std::string kStage = "\x83\x58\x83\x65\x81\x5b\x83\x57.txt";
// The second byte of this name is 0x5C, so a request must carry it as %5C and not leave it to be
// read as a path separator.
const std::string kTable = "\x95\x5c.dat";

// RequestedPath keeps only a URL's path, dropping scheme, host and port. It percent-encodes every
// byte of a Shift-JIS character, trail bytes in the ASCII range included, with upper-case hex
// digits. ASCII names pass unchanged.
TEST(ServedNames, AsksForEveryByteOfAShiftJisCharacterPercentEncoded) {
  const struct {
    const char* name;
    std::string url;
    std::string requested;
  } cases[] = {
      {"ASCII", "http://h/files/0123456789abcdef/stage.dat", "/files/0123456789abcdef/stage.dat"},
      {"katakana", "http://h/files/" + kStage, "/files/%83%58%83%65%81%5B%83%57.txt"},
      {"a second byte that is a backslash", "http://h:8080/" + kTable, "/%95%5C.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RequestedPath(c.url), c.requested);
    EXPECT_EQ(PercentDecoded(RequestedPath(c.url)), c.url.substr(c.url.find('/', 7)));
  }
}

// Hex digits of either case decode. A percent not followed by two hex digits stays as it is, and
// raw bytes at 0x80 or above pass through unchanged.
TEST(ServedNames, DecodesWhatAServerDecodes) {
  const struct {
    const char* name;
    std::string path;
    std::string decoded;
  } cases[] = {
      {"upper-case digits", "%83%58.txt", "\x83\x58.txt"},       {"lower-case digits", "%83%5b", "\x83\x5b"},
      {"a percent without two digits", "100%.txt", "100%.txt"},  {"a percent before one digit", "a%4", "a%4"},
      {"a percent before no hexadecimal digit", "a%zz", "a%zz"}, {"Shift-JIS bytes as written", kStage, kStage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PercentDecoded(c.path), c.decoded);
  }
}

TEST(ServedNames, NamesAServedFileByTheDecodedBytes) {
  // The comparisons below are on native() byte strings, which only hold where file names are
  // bytes, so the test stops at once elsewhere.
  ASSERT_TRUE(FileNamesAreBytes());
  EXPECT_EQ(ServedFileName(kStage).native(), kStage);
  EXPECT_EQ(ServedPath("/srv/site/files", "0123/" + kStage).native(), "/srv/site/files/0123/" + kStage);
  // A leading slash, a doubled slash and a trailing slash add no segments: "/a//b/" under "/srv"
  // gives "/srv/a/b".
  EXPECT_EQ(ServedPath("/srv", "/a//b/").native(), "/srv/a/b") << "empty segments skipped";
}

TEST(ServedNames, TellsAsciiNames) {
  EXPECT_TRUE(IsAsciiName("stage1.dat"));
  EXPECT_TRUE(IsAsciiName(""));
  EXPECT_FALSE(IsAsciiName(kStage));
  // Any byte at 0x80 or above makes a name non-ASCII, even a lone single-byte character like this
  // one. The empty name above counts as ASCII.
  EXPECT_FALSE(IsAsciiName("\xb1.dat")) << "half-width katakana";
}

}  // namespace
}  // namespace gs
