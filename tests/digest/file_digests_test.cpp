// A file's size, SHA-1 and SHA-256 from one read, for sizes around the read
// buffer's and the block's edges, and the cursor around the read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/text.h"
#include "digest/digest_text.h"
#include "digest/file_digests.h"
#include "tests/support/recording_screen_cursor.h"
#include "tests/support/reference_sha1.h"
#include "tests/support/temp_folder.h"

namespace gs {
namespace {

TEST(FileDigests, AgreeWithWholeMessageDigests) {
  test::TempFolder folder;
  TSecHash sec_hash;
  for (size_t size : {size_t{0}, size_t{55}, size_t{64}, size_t{1000}, TSecHash::kReadSize - 1, TSecHash::kReadSize,
                      TSecHash::kReadSize + 65, 3 * TSecHash::kReadSize + 7}) {
    SCOPED_TRACE(size);
    const std::string bytes = test::RandomBytes(size, static_cast<uint32_t>(size));
    const auto path = folder.WriteFile("f.bin", bytes);
    const TFileDigests digests = ReadFileDigests(sec_hash, path);
    EXPECT_EQ(digests.size, size);
    EXPECT_EQ(digests.sha256, Sha256Of(bytes));
    EXPECT_EQ(DigestHexText(*digests.sha1), test::ReferenceSha1Hex(path));
  }
}

// The cursor around a whole check: ReadFileDigests only shows the digest's own
// hourglass and puts back what it found, FileDigests leaves the default one,
// also after a failure.
TEST(FileDigests, CursorAfterwards) {
  test::TempFolder folder;
  TSecHash sec_hash;
  const auto present = folder.WriteFile("present.bin", "abc");
  const auto missing = folder.Path() / "missing.bin";
  struct Case {
    const char* name;
    TFileDigests (*check)(TSecHash&, const std::filesystem::path&);
    bool default_afterwards;
  };
  const Case cases[] = {
      {"ReadFileDigests", [](TSecHash& hash, const std::filesystem::path& path) { return ReadFileDigests(hash, path); },
       false},
      {"FileDigests", FileDigests, true},
  };
  for (const Case& c : cases) {
    for (TCursor before : {crDefault, crHourGlass, test::kOtherCursor}) {
      SCOPED_TRACE(std::string(c.name) + ", cursor before " + std::to_string(before));
      const TCursor after = c.default_afterwards ? crDefault : before;
      const std::vector<TCursor> cursors_set =
          c.default_afterwards ? std::vector<TCursor>{crHourGlass, crHourGlass, crHourGlass, crDefault}
                               : std::vector<TCursor>{crHourGlass, before};

      test::ResetCursorRecord(before);
      const TFileDigests digests = c.check(sec_hash, present);
      EXPECT_EQ(digests.size, 3u);
      EXPECT_EQ(DigestHexText(*digests.sha1), "a9993e364706816aba3e25717850c26c9cd0d89d");
      EXPECT_EQ(digests.sha256, Sha256Of("abc"));
      EXPECT_EQ(test::CursorsSet(), cursors_set);
      EXPECT_EQ(ScreenCursor(), after);

      test::ResetCursorRecord(before);
      try {
        c.check(sec_hash, missing);
        ADD_FAILURE() << "no exception";
      } catch (const ESecHashException& error) {
        EXPECT_EQ(error.Message(), L"File not found !");
      }
      EXPECT_EQ(test::CursorsSet(), cursors_set) << "missing file";
      EXPECT_EQ(ScreenCursor(), after) << "missing file";
    }
  }
}

}  // namespace
}  // namespace gs
