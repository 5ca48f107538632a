/*
 * Tests TReadOnlyFile on files in a fresh folder per test: reads in pieces and after seeks, reads
 * past the end or past a shrunken end, sizes beyond 32 bits, sharing that lets others rename and
 * delete, and open failures carrying the system's error code. OpenErrorCode turns the
 * constructor's EInOutError into that code and gives 0 when the open succeeds.
 */
#include "core/system/read_only_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/exceptions.h"
#include "tests/support/temp_folder.h"

namespace gs {
namespace {

using test::TempFolder;

int OpenErrorCode(const std::filesystem::path& path) {
  try {
    TReadOnlyFile file(path);
  } catch (const EInOutError& error) {
    return error.ErrorCode();
  }
  return 0;
}

class ReadOnlyFileTest : public testing::Test {
 protected:
  TempFolder folder_;
};

TEST_F(ReadOnlyFileTest, ReadsTheContentInPieces) {
  const std::string content = test::RandomBytes(1000, 7);
  TReadOnlyFile file(folder_.WriteFile("data.bin", content));
  EXPECT_EQ(file.Size(), content.size());
  std::string read(content.size(), '\0');
  // Reads of 1, 0, 998 and 1 bytes add up to 1000; each must advance the position by exactly what
  // it read, and the empty read must not move it.
  file.Read(read.data(), 1);
  file.Read(read.data() + 1, 0);
  file.Read(read.data() + 1, 998);
  file.Read(read.data() + 999, 1);
  EXPECT_EQ(read, content);
  file.Close();
}

TEST_F(ReadOnlyFileTest, ReadsFromWhereItIsSet) {
  const std::string content = test::RandomBytes(1000, 8);
  TReadOnlyFile file(folder_.WriteFile("data.bin", content));
  std::string read(10, '\0');
  // Seeking back to 3 after reading at 900 shows that Seek sets an absolute position rather than
  // moving from the current one.
  file.Seek(900);
  file.Read(read.data(), read.size());
  EXPECT_EQ(read, content.substr(900, 10));
  file.Seek(3);
  file.Read(read.data(), read.size());
  EXPECT_EQ(read, content.substr(3, 10));
}

TEST_F(ReadOnlyFileTest, ReadingPastTheEndRaisesReadPastEnd) {
  TReadOnlyFile file(folder_.WriteFile("data.bin", "abc"));
  char buffer[4];
  try {
    // Asking for 4 bytes from a 3-byte file must throw rather than return a short read.
    file.Read(buffer, sizeof buffer);
    ADD_FAILURE() << "no exception";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.ErrorCode(), kReadPastEndError);
  }
}

TEST_F(ReadOnlyFileTest, FileThatShrankAfterItsSizeWasTakenRaisesReadPastEnd) {
  const auto path = folder_.WriteFile("data.bin", std::string(100, 'x'));
  TReadOnlyFile file(path);
  const uint64_t size = file.Size();
  // Cut to 40 bytes after Size reported 100, so the 100-byte read must notice the shortfall itself
  // instead of trusting the size taken earlier.
  std::filesystem::resize_file(path, 40);
  std::string buffer(size, '\0');
  try {
    file.Read(buffer.data(), buffer.size());
    ADD_FAILURE() << "no exception";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.ErrorCode(), kReadPastEndError);
  }
}

TEST_F(ReadOnlyFileTest, SizesBeyondFourGigabytes) {
  const auto path = folder_.WriteFile("large.bin", "");
  // 5 GiB plus 3 is 5368709123 bytes; a size kept in 32 bits would come out as 1073741827.
  constexpr uint64_t kSize = (uint64_t{5} << 30) + 3;
  std::filesystem::resize_file(path, kSize);  // sparse where the file system can
  TReadOnlyFile file(path);
  EXPECT_EQ(file.Size(), kSize);
}

// Others may rename and delete the file while it is open for reading.
TEST_F(ReadOnlyFileTest, OpenFileCanBeRenamedAndDeleted) {
  const auto path = folder_.WriteFile("data.bin", "abc");
  TReadOnlyFile file(path);
  const auto renamed = folder_.Path() / "renamed.bin";
  // The rename succeeds while the file is open, and the open handle still reads the same bytes
  // under the new name.
  std::filesystem::rename(path, renamed);
  char buffer[3];
  file.Read(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  EXPECT_TRUE(std::filesystem::remove(renamed));
}

TEST_F(ReadOnlyFileTest, OpenFailuresCarryTheSystemsCode) {
  std::filesystem::create_directory(folder_.Path() / "folder");
  const auto file = folder_.WriteFile("file.txt", "abc");
  // The expected codes are the Windows error numbers, passed through unchanged.
  EXPECT_EQ(OpenErrorCode(folder_.Path() / "missing.txt"), 2) << "file not found";
  EXPECT_EQ(OpenErrorCode(file / "file.txt"), 3) << "path not found: a file on the way";
  EXPECT_EQ(OpenErrorCode(folder_.Path() / "folder"), 5) << "access denied";
}

}  // namespace
}  // namespace gs
