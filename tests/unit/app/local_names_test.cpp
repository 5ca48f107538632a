/*
 * Table-driven tests fix the behaviour of three helpers on narrow byte strings: cutting a file
 * name out of a URL, spotting reserved file names, and judging whether a relative name stays
 * inside the work folder. Each table row carries a label that SCOPED_TRACE attaches to any
 * failure. The rows with double-byte code page 932 characters check that a trail byte equal to the
 * backslash is never taken as a separator.
 */
#include "app/local_names.h"

#include <gtest/gtest.h>

namespace gs {
namespace {

// "表" is 95 5C and "ソ" is 83 5C in code page 932: their second byte is the
// backslash byte.
const std::string kHyo = "\x95\x5C";
const std::string kSo = "\x83\x5C";

// Only the bytes after the last separator survive, and no URL parsing happens. The port row
// expects "8080" rather than "host:8080", so a colon ends a segment too. A query is kept whole
// unless it holds a slash of its own.
TEST(UrlToFileNameTest, TakesWhatFollowsTheLastSeparator) {
  struct Case {
    const char* name;
    std::string url;
    std::string file_name;
  } cases[] = {
      {"update information file", "http://127.0.0.1/qzd/updates/1.0/upinfo.txt", "upinfo.txt"},
      {"ends in a slash", "http://host/dir/", ""},
      {"scheme, host and port alone", "http://host:8080", "8080"},
      {"query stays in the name", "http://host/get.cgi?name=a.zip", "get.cgi?name=a.zip"},
      {"slash inside the query", "http://host/get.cgi?name=sub/a.zip", "a.zip"},
      {"no separator", "a.zip", "a.zip"},
      {"backslash counts as a separator", "http://host/dir\\b.zip", "b.zip"},
      {"trail byte equal to the backslash is no separator", "http://host/" + kHyo + "a.zip",
       kHyo + "a.zip"},
      {"trail byte at the very end", "http://host/x" + kSo, "x" + kSo},
      {"lead byte at the very end", "http://host/x\x95", "x\x95"},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE labels every EXPECT in this pass with the row's name, so a failure says which
    // case broke.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UrlToFileName(c.url), c.file_name);
  }
}

// Device names are matched without regard to case and also with any extension. "CON .txt" shows
// that blanks before the dot are ignored. Only COM and LPT with a digit from 1 to 9 count, which
// is why "COM0", "COM10" and "LPT" are accepted.
TEST(IsReservedFileNameTest, DevicesAndNonNames) {
  for (const char* name : {"", ".", "..", "CON", "con", "Con.txt", "NUL", "nul.tar.gz", "PRN", "AUX",
                           "COM1", "com9.log", "LPT1", "lpt9", "CON .txt"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsReservedFileName(name));
  }
  for (const char* name : {"game.exe", "CONSOLE.txt", "COM0", "COM10", "LPT", "a.con", "...a", "upinfo.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsReservedFileName(name));
  }
}

// Rows marked false cover each way out of the folder: parent segments, a rooted path, UNC and
// device prefixes, drive letters, and a colon that would name a stream. "... " counts as a parent
// because trailing dots and blanks fall away.
TEST(StaysInsideWorkFolderTest, RefusesEveryWayOut) {
  struct Case {
    const char* name;
    std::string file_name;
    bool inside;
  } cases[] = {
      {"plain name", "game.exe", true},
      {"subfolder", "bin\\game.exe", true},
      {"subfolder with slash", "bin/game.exe", true},
      {"dots inside a name", "game..exe", true},
      {"single dot segment", ".\\game.exe", true},
      {"trail byte backslash is not a separator", kSo + "\\game.exe", true},
      {"parent segment", "..\\game.exe", false},
      {"parent segment later", "bin\\..\\..\\game.exe", false},
      {"parent with slash", "bin/../../game.exe", false},
      {"parent written with trailing dots and blanks", "... \\game.exe", false},
      {"parent as the whole name", "..", false},
      {"absolute path", "\\Windows\\notepad.exe", false},
      {"UNC path", "\\\\server\\share\\game.exe", false},
      {"device path", "\\\\.\\C:\\game.exe", false},
      {"drive letter", "C:\\Windows\\notepad.exe", false},
      {"drive-relative", "C:game.exe", false},
      {"stream name", "game.exe:hidden", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StaysInsideWorkFolder(c.file_name), c.inside);
  }
}

}  // namespace
}  // namespace gs
