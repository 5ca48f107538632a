// What others may do with a file while the program reads it, and that its
// stamp is told even while another program holds the file to itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/exceptions.h"
#include "core/system/file_stamp.h"
#include "core/system/read_only_file.h"
#include "tests/support/temp_folder.h"

namespace gs {
namespace {

namespace fs = std::filesystem;

// Opens the file as another program would, with the given access and sharing, and reports whether
// Windows allowed it; the handle is closed at once so later checks see only the program's own
// handle.
bool OthersCanOpen(const fs::path& path, DWORD access, DWORD sharing) {
  HANDLE other = CreateFileW(path.c_str(), access, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (other == INVALID_HANDLE_VALUE) return false;
  CloseHandle(other);
  return true;
}

// With every kind of sharing offered, a refused open can only come from an access that the other
// handle does not share.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

FILETIME LastWriteTime(const fs::path& path) {
  FILETIME time{};
  HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  GetFileTime(file, nullptr, nullptr, &time);
  CloseHandle(file);
  return time;
}

void SetLastWriteTime(const fs::path& path, const FILETIME& time) {
  HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  SetFileTime(file, nullptr, nullptr, &time);
  CloseHandle(file);
}

class ReadOnlyFileSharingTest : public ::testing::Test {
 protected:
  test::TempFolder folder_;
  // Declared after folder_, so the folder exists before the 8-byte game.exe is written into it.
  const fs::path path_ = folder_.WriteFile("game.exe", "the game");
};

TEST_F(ReadOnlyFileSharingTest, OnlyReadingOthersKeepTheContentAsRead) {
  struct Case {
    TOthersMay others;
    bool read, write, remove;
  };
  // DoAnything must let others read, write and delete; OnlyRead must let them read but refuse
  // writing and deleting, so the bytes being read cannot change underneath.
  for (const Case c : {Case{TOthersMay::DoAnything, true, true, true}, Case{TOthersMay::OnlyRead, true, false, false}}) {
    TReadOnlyFile file(path_, c.others);
    EXPECT_EQ(OthersCanOpen(path_, GENERIC_READ, kShareAll), c.read);
    EXPECT_EQ(OthersCanOpen(path_, GENERIC_WRITE, kShareAll), c.write);
    EXPECT_EQ(OthersCanOpen(path_, DELETE, kShareAll), c.remove);
  }
}

TEST_F(ReadOnlyFileSharingTest, StampIsToldWhileAnotherHoldsTheFileToItself) {
  // Sharing mode 0 refuses every other open while holder is open.
  HANDLE holder = CreateFileW(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // The stamp is taken while the holder refuses all sharing, so FileStampOf must succeed where
  // TReadOnlyFile is refused on the next line.
  const std::optional<TFileStamp> stamp = FileStampOf(path_);
  EXPECT_THROW(TReadOnlyFile{path_}, EInOutError) << "reading is refused meanwhile";
  CloseHandle(holder);
  ASSERT_TRUE(stamp);
  // 8 is the length of "the game".
  EXPECT_EQ(stamp->size, 8u);
  EXPECT_TRUE(stamp->volume_keeps_stamps) << "a fixed drive";
  EXPECT_EQ(*stamp, FileStampOf(path_)) << "the same stamp every time";
}

TEST_F(ReadOnlyFileSharingTest, StampChangesWithTheFile) {
  const TFileStamp before = *FileStampOf(path_);
  const FILETIME time = LastWriteTime(path_);
  // Rewriting the content and then restoring the old write time hides the change from
  // last_write_time; change_time must still differ, so a matching write time alone never proves
  // the file unchanged.
  std::ofstream(path_, std::ios::binary) << "THE GAME";
  SetLastWriteTime(path_, time);
  const TFileStamp after = *FileStampOf(path_);
  EXPECT_EQ(after.last_write_time, before.last_write_time) << "set back";
  EXPECT_NE(after.change_time, before.change_time) << "a change no program can set back";
  // Renaming a new file over the path keeps the name but must give a different file_id.
  fs::rename(folder_.WriteFile("other.exe", "the game"), path_);
  EXPECT_NE(FileStampOf(path_)->file_id, before.file_id) << "another file";
  // A folder and a missing path both give an empty optional rather than an exception.
  EXPECT_FALSE(FileStampOf(folder_.Path())) << "a folder";
  EXPECT_FALSE(FileStampOf(folder_.Path() / "missing.exe"));
}

}  // namespace
}  // namespace gs
