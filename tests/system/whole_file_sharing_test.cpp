// How ReadWholeFile shares the file with other programs: reading alongside is
// allowed, a file that someone holds open for writing is refused.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "core/exceptions.h"
#include "core/system/whole_file.h"
#include "tests/support/temp_folder.h"

namespace gs {
namespace {

namespace fs = std::filesystem;

class TOtherHandle {
 public:
  TOtherHandle(const fs::path& path, DWORD access)
      : handle_(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr,  // default security
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr)) {}  // no template
  ~TOtherHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  TOtherHandle(const TOtherHandle&) = delete;
  TOtherHandle& operator=(const TOtherHandle&) = delete;
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

class WholeFileSharingTest : public ::testing::Test {
 protected:
  test::TempFolder folder_;
  const fs::path path_ = folder_.WriteFile("gs_whole_file_sharing.txt", "MSG\thello\r\n");
};

TEST_F(WholeFileSharingTest, AnotherReaderMayHoldTheFile) {
  TOtherHandle reader(path_, GENERIC_READ);
  ASSERT_TRUE(reader.IsOpen());
  EXPECT_EQ(ReadWholeFile(path_), "MSG\thello\r\n");
}

TEST_F(WholeFileSharingTest, AFileOpenForWritingIsRefused) {
  TOtherHandle writer(path_, GENERIC_WRITE);
  ASSERT_TRUE(writer.IsOpen());
  EXPECT_THROW(ReadWholeFile(path_), EFOpenError);
}

}  // namespace
}  // namespace gs
