// The local file of a download under Windows' own rules: the new body takes
// the local file's name through its own handle, with the stamp that the
// digest records keep, and a file that cannot be replaced stays as it was;
// the quick probe of a missing name and a partial file made ahead leave
// nothing behind them that was not there.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/system/file_stamp.h"
#include "tests/support/temp_folder.h"
#include "win32/system/replacing_file.h"

namespace gs {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void Receive(TReplacingFile& file, const std::string& body) { file.Write(body.data(), body.size()); }

TEST(ReplacingFileTest, TheBodyTakesTheLocalNameWithTheStampTheFileSystemGivesLater) {
  for (const bool old_file : {false, true}) {
    SCOPED_TRACE(old_file ? "an old file replaced" : "a missing file");
    test::TempFolder folder;
    const fs::path local = folder.Path() / "data.pak";
    if (old_file) folder.WriteFile("data.pak", "old");
    TReplacingFile file(local.wstring(), (folder.Path() / "~gs_1.partial").wstring(), false);
    Receive(file, "new body");
    file.Commit();
    EXPECT_EQ(test::ContentOf(local), "new body");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"data.pak"});
    ASSERT_TRUE(file.CommittedStamp());
    EXPECT_EQ(file.CommittedStamp(), FileStampOf(local)) << "the stamp a later run reads";
  }
}

TEST(ReplacingFileTest, ALocalFileInUseStaysAsItWasAndThePartialFileGoes) {
  test::TempFolder folder;
  const fs::path local = folder.Path() / "game.exe";
  folder.WriteFile("game.exe", "running");
  // The running game: it lets others read the file, nothing more.
  const HANDLE game = CreateFileW(local.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(game, INVALID_HANDLE_VALUE);
  TReplacingFile file(local.wstring(), (folder.Path() / "~gs_2.partial").wstring(), false);
  Receive(file, "new version");
  EXPECT_THROW(file.Commit(), EInOutError);
  CloseHandle(game);
  EXPECT_EQ(test::ContentOf(local), "running");
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"game.exe"});
}

TEST(ReplacingFileTest, WhatIsMadeReadyAheadLeavesNothingThatWasNotThere) {
  test::TempFolder folder;
  const fs::path missing = folder.Path() / "new.dat";
  const fs::path present = folder.Path() / "old.dat";
  folder.WriteFile("old.dat", "kept bytes");
  EXPECT_TRUE(MissingFileCanBeCreated(missing.wstring()));
  EXPECT_FALSE(MissingFileCanBeCreated(present.wstring()));
  EXPECT_FALSE(CreateNewPartialFile(present.wstring()).Valid()) << "a partial file there is left to its transfer";
  EXPECT_EQ(test::ContentOf(present), "kept bytes");
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"old.dat"});
  {
    TReplacingFile file(missing.wstring(), (folder.Path() / "~gs_3.partial").wstring(),
                        CreateNewPartialFile((folder.Path() / "~gs_3.partial").wstring()));
    Receive(file, "made ahead");
    file.Commit();
  }
  EXPECT_EQ(test::ContentOf(missing), "made ahead");
  EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"new.dat", "old.dat"}));
}

}  // namespace
}  // namespace gs
