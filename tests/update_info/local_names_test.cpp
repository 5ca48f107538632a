/*
 * Table-driven tests fix the wide-string name checks and the narrow URL-to-name cut. They cover
 * what counts as a reserved or device name, and which relative names stay inside the work folder.
 * Wide names are converted to UTF-8 only for the SCOPED_TRACE label. Double-byte characters appear
 * both as code page 932 bytes in URLs and as wide code points in file names.
 */
#include "update_info/local_names.h"

#include <gtest/gtest.h>

#include "core/text.h"

namespace gs {
namespace {

// "表" is 95 5C and "ソ" is 83 5C in code page 932: their second byte is the
// backslash byte.
const std::string kHyo = "\x95\x5C";
const std::string kSo = "\x83\x5C";

// The cut is the same as for the app helper. The port row shows that a colon also ends a segment,
// and a query stays whole unless it holds a slash.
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
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UrlToFileName(c.url), c.file_name);
  }
}

// Besides devices in any case and with any extension, names made only of dots and blanks are
// reserved, as is a device name with a trailing blank. CONIN$ and CONOUT$ count, and so do COM and
// LPT followed by the listed non-ASCII digit code points.
TEST(IsReservedFileNameTest, DevicesAndNonNames) {
  for (const wchar_t* name : {L"", L".", L"..", L"...", L". .", L" ", L"CON", L"con", L"Con.txt", L"NUL",
                              L"nul.tar.gz", L"PRN", L"AUX", L"COM1", L"com9.log", L"LPT1", L"lpt9", L"CON .txt",
                              L"NUL ", L"CONIN$", L"conout$.txt", L"COM\u00B9", L"lpt\u00B3.dat"}) {
    SCOPED_TRACE(WideToUtf8(name));
    EXPECT_TRUE(IsReservedFileName(name));
  }
  // The length is given explicitly so that the embedded NUL reaches the check.
  EXPECT_TRUE(IsReservedFileName(std::wstring_view(L"a\0b", 3))) << "a NUL would cut the name short";
  // "CONIN" without the dollar sign is accepted, and so is COM with a code point other than the
  // listed ones.
  for (const wchar_t* name : {L"game.exe", L"CONSOLE.txt", L"COM0", L"COM10", L"LPT", L"a.con", L"...a",
                              L"upinfo.txt", L"CONIN", L"COM\u00B4", L"\u8868.txt"}) {
    SCOPED_TRACE(WideToUtf8(name));
    EXPECT_FALSE(IsReservedFileName(name));
  }
}

// IsDeviceName judges only the string it receives, so callers pass LastSegment. A device name used
// as a folder, as in "NUL\\game.exe", is not reported. Unlike IsReservedFileName, it returns false
// for "" and ".".
TEST(IsDeviceNameTest, LooksAtTheWholeNameGiven) {
  EXPECT_TRUE(IsDeviceName(LastSegment(L"bin\\NUL ")));
  EXPECT_TRUE(IsDeviceName(LastSegment(L"bin/sub/aux.txt")));
  EXPECT_FALSE(IsDeviceName(LastSegment(L"NUL\\game.exe")));
  EXPECT_FALSE(IsDeviceName(L"")) << "an empty name is no device";
  EXPECT_FALSE(IsDeviceName(L".")) << "nor is a dot";
}

// The empty name, "." and a trailing separator all count as inside. A doubled separator does not
// hide a later parent segment. A colon after a double-byte character still marks a stream. An
// embedded NUL is refused outright, whatever follows it.
TEST(StaysInsideWorkFolderTest, RefusesEveryWayOut) {
  struct Case {
    const char* name;
    std::wstring file_name;
    bool inside;
  } cases[] = {
      {"plain name", L"game.exe", true},
      {"subfolder", L"bin\\game.exe", true},
      {"subfolder with slash", L"bin/game.exe", true},
      {"dots inside a name", L"game..exe", true},
      {"single dot segment", L".\\game.exe", true},
      {"a folder of the work folder", L"bin\\", true},
      {"the work folder itself", L".", true},
      {"empty name", L"", true},
      {"double-byte names", L"\u8868\\\u30BD.exe", true},
      {"parent segment", L"..\\game.exe", false},
      {"parent segment later", L"bin\\..\\..\\game.exe", false},
      {"parent with slash", L"bin/../../game.exe", false},
      {"parent after a doubled separator", L"bin//\uF8F3/../game.exe", false},
      {"parent written with trailing dots and blanks", L"... \\game.exe", false},
      {"parent as the whole name", L"..", false},
      {"absolute path", L"\\Windows\\notepad.exe", false},
      {"UNC path", L"\\\\server\\share\\game.exe", false},
      {"device path", L"\\\\.\\C:\\game.exe", false},
      {"drive letter", L"C:\\Windows\\notepad.exe", false},
      {"drive-relative", L"C:game.exe", false},
      {"stream name", L"game.exe:hidden", false},
      {"stream name after a double-byte character", L"\u30FB:x", false},
      {"NUL inside", std::wstring(L"game.exe\0..\\x", 13), false},
  };
  // Each row is checked independently, labelled with its name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StaysInsideWorkFolder(c.file_name), c.inside);
  }
}

}  // namespace
}  // namespace gs
