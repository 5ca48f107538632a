/*
 * Checks that FolderOfPath keeps everything through the last separator, with the separator kept,
 * and gives an empty string when there is none. A drive colon also counts as a separator, as the
 * drive-relative case shows.
 */
#include "core/path_parts.h"

#include <gtest/gtest.h>

namespace gs {
namespace {

TEST(FolderOfPathTest, KeepsEverythingUpToTheLastSeparator) {
  struct Case {
    const char* name;
    const wchar_t* path;
    const wchar_t* folder;
  } cases[] = {
      {"plain folder", L"C:\\Games\\game_starter.exe", L"C:\\Games\\"},
      {"folder whose Shift-JIS trail byte is a backslash", L"C:\\表示ソフト\\game_starter.exe",
       L"C:\\表示ソフト\\"},
      {"top of a drive", L"T:\\game_starter.exe", L"T:\\"},
      {"drive-relative", L"T:game_starter.exe", L"T:"},
      {"no separator", L"game_starter.exe", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FolderOfPath(c.path), c.folder);
  }
}

}  // namespace
}  // namespace gs
