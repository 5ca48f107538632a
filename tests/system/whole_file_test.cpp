/*
 * Tests ReadWholeFile and ReadWholeFileUpTo on files in a folder of the test's own. Every byte
 * must come back unchanged. A size cap is met exactly or the file is not taken. A missing file or
 * a folder raises EFOpenError. Cases in a loop rewrite the same name, so each overwrites the one
 * before.
 */
#include "core/system/whole_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/exceptions.h"
#include "tests/support/temp_folder.h"

namespace gs {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A folder of its own for each test, removed afterwards.
class WholeFileTest : public ::testing::Test {
 protected:
  fs::path Write(const std::string& name, const std::string& bytes) { return temp_.WriteFile(name, bytes); }

  test::TempFolder temp_;
  // A reference into temp_, valid because temp_ is declared and built first and lives as long as
  // the fixture.
  const fs::path& folder_ = temp_.Path();
};

TEST_F(WholeFileTest, GivesEveryByte) {
  std::string large;
  // Since 7 and 256 share no factor, i * 7 % 256 runs through all 256 byte values, NUL included,
  // in every 256 bytes; e.g. i = 37 gives 259 % 256 = 3.
  for (int i = 0; i < 200000; ++i) large += static_cast<char>(i * 7 % 256);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""s},
      {"text with CR LF", "MSG\thello\r\n"s},
      {"NUL and high bytes", "a\0b\xFF\x82\xA0\r\n\0"s},
      {"larger than one read block", large},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadWholeFile(Write("upinfo.txt", c.bytes)), c.bytes);
  }
}

TEST_F(WholeFileTest, AFileLargerThanItsCapIsNotTaken) {
  std::string large(200000, 'x');
  const struct {
    const char* name;
    std::string bytes;
    uint64_t max_size;
    bool taken;
  } cases[] = {
      {"empty, cap 0", ""s, 0, true},
      {"one byte over a cap of 0", "a"s, 0, false},
      {"exactly the cap", "MSG\thello"s, 9, true},
      {"one byte over the cap", "MSG\thello"s, 8, false},
      {"several read blocks, exactly the cap", large, 200000, true},
      {"several read blocks, one byte over", large, 199999, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cap is inclusive: exactly max_size bytes are returned, and one byte more gives an empty
    // optional rather than an exception; only the missing file below throws.
    const std::optional<std::string> bytes = ReadWholeFileUpTo(Write("upinfo.txt", c.bytes), c.max_size);
    ASSERT_EQ(bytes.has_value(), c.taken);
    if (c.taken) {
      EXPECT_EQ(*bytes, c.bytes);
    }
  }
  EXPECT_THROW(ReadWholeFileUpTo(folder_ / "missing.txt", 10), EFOpenError);
}

TEST_F(WholeFileTest, MissingFileRaisesFOpenErrorWithTheName) {
  const fs::path missing = folder_ / "upinfo.txt";
  try {
    ReadWholeFile(missing);
    FAIL() << "no exception";
  } catch (const EFOpenError& error) {
    // The whole message is compared, so the path must appear in it exactly as given.
    EXPECT_EQ(error.Message(), L"ファイル " + missing.wstring() + L" は開けません");
  }
}

TEST_F(WholeFileTest, FolderRaisesFOpenError) {
  fs::create_directory(folder_ / "upinfo.txt");
  EXPECT_THROW(ReadWholeFile(folder_ / "upinfo.txt"), EFOpenError);
}

}  // namespace
}  // namespace gs
