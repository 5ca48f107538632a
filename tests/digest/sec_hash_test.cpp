#include "digest/sec_hash.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "digest/digest_text.h"
#include "digest/sha1_instructions.h"
#include "tests/support/recording_screen_cursor.h"
#include "tests/support/reference_sha1.h"
#include "tests/support/temp_folder.h"

namespace gs {
namespace {

using test::CursorsSet;
using test::kOtherCursor;
using test::ReferenceSha1Hex;
using test::ResetCursorRecord;
using test::TempFolder;

constexpr TSecHashDigest kUntouched = {1, 2, 3, 4, 5};

std::string CompressionName(const testing::TestParamInfo<TSecHashCompression>& info) {
  return info.param == TSecHashCompression::Portable ? "Portable" : "ShaInstructions";
}

// Every test runs once with the portable compression and once with the
// processor's SHA instructions (skipped on a processor without them).
class SecHashTest : public testing::TestWithParam<TSecHashCompression> {
 protected:
  void SetUp() override {
    if (GetParam() == TSecHashCompression::Fastest && !ProcessorHasShaInstructions()) {
      GTEST_SKIP() << "this processor has no SHA instructions";
    }
    ResetCursorRecord(crDefault);
  }

  std::string HexDigestOf(const std::filesystem::path& file) {
    TSecHashDigest digest = kUntouched;
    sec_hash_.HashFile(file, digest);
    return DigestHexText(digest);
  }

  TempFolder folder_;
  TSecHash sec_hash_{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(BothCompressions, SecHashTest,
                         testing::Values(TSecHashCompression::Portable, TSecHashCompression::Fastest),
                         CompressionName);

TEST_P(SecHashTest, UsesTheCompressionAskedFor) {
  EXPECT_EQ(sec_hash_.UsesShaInstructions(), GetParam() == TSecHashCompression::Fastest);
}

TEST_P(SecHashTest, KnownAnswers) {
  struct Case {
    const char* name;
    std::string content;
    const char* sha1;
  };
  const Case cases[] = {
      {"empty message", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"448-bit message", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"896-bit message",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
       "nopqrstu",
       "a49b2446a02c645bf419f995b67091253a04a259"},
      {"one million a", std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HexDigestOf(folder_.WriteFile("known.bin", c.content)), c.sha1);
  }
}

// The sizes around the padding's boundaries (a tail of 55 bytes still takes the
// length, 56 does not), and sizes that end inside, at and just past the reads'
// boundaries. One instance digests them all in turn.
TEST_P(SecHashTest, DigestsMatchTheSystemsSha1OnOneInstance) {
  constexpr size_t kRead = TSecHash::kReadSize;
  const size_t sizes[] = {0,   1,    55,   56,   63,   64,       65,       119,          120,
                          128, 1000, 4109, kRead - 1, kRead, kRead + 1, kRead + 56, 3 * kRead + 100003};
  for (size_t size : sizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    const auto file = folder_.WriteFile("random_" + std::to_string(size) + ".bin",
                                        test::RandomBytes(size, static_cast<uint32_t>(size)));
    EXPECT_EQ(HexDigestOf(file), ReferenceSha1Hex(file));
  }
}

TEST_P(SecHashTest, NamesOutsideAsciiAreDigested) {
  const auto file = folder_.WriteFile(std::filesystem::path(u8"ゲーム データ.dat"), "abc");
  EXPECT_EQ(HexDigestOf(file), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// The file is opened for reading only. (A test run by an administrator or root
// reads it whatever its permissions; then this only shows that it still works.)
TEST_P(SecHashTest, ReadOnlyFileIsDigested) {
  const auto file = folder_.WriteFile("read_only.txt", "abc");
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  EXPECT_EQ(HexDigestOf(file), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST_P(SecHashTest, FilesThatCannotBeOpenedAreNotFound) {
  std::filesystem::create_directory(folder_.Path() / "folder");
  struct Case {
    const char* name;
    std::filesystem::path path;
  };
  const Case cases[] = {
      {"missing file", folder_.Path() / "missing.txt"},
      {"folder", folder_.Path() / "folder"},
      {"missing folder on the way", folder_.Path() / "no_such_folder" / "file.txt"},
      {"empty name", std::filesystem::path()},
      {"name longer than the file system allows", folder_.Path() / std::string(300, 'x')},
      {"name holding a NUL character", folder_.Path() / std::string("missing\0.txt", 12)},
  };
  folder_.WriteFile("missing", "a file the name with the NUL character must not reach");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetCursorRecord(kOtherCursor);
    TSecHashDigest digest = kUntouched;
    try {
      sec_hash_.HashFile(c.path, digest);
      ADD_FAILURE() << "no exception";
    } catch (const ESecHashException& error) {
      EXPECT_EQ(error.Message(), L"File not found !");
    }
    EXPECT_EQ(digest, kUntouched);
    EXPECT_EQ(ScreenCursor(), kOtherCursor);
  }
}

// A file whose reported size is larger than what reading it gives, as a file
// that shrinks while it is read: the system's attribute files say 4096 bytes.
TEST_P(SecHashTest, FileShorterThanItsSizeRaisesReadPastEnd) {
  const std::filesystem::path file = "/sys/devices/system/cpu/online";
  std::error_code error;
  if (std::filesystem::file_size(file, error) != 4096) GTEST_SKIP() << "no system attribute file here";
  TSecHashDigest digest = kUntouched;
  try {
    sec_hash_.HashFile(file, digest);
    ADD_FAILURE() << "no exception";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.ErrorCode(), kReadPastEndError);
    EXPECT_EQ(error.Message(), L"ファイルの末尾以降を読み込みました");
  }
  EXPECT_EQ(digest, kUntouched);
  EXPECT_EQ(ScreenCursor(), crDefault);
}

// The hourglass shows while a file is digested; afterwards the cursor found on
// entry is back, also after a failure.
TEST_P(SecHashTest, HashFileShowsTheHourglassAndPutsBackTheCursorItFound) {
  const auto present = folder_.WriteFile("present.txt", "abc");
  const auto missing = folder_.Path() / "missing.txt";
  struct Case {
    const char* name;
    TCursor before;
    std::filesystem::path file;
  };
  const Case cases[] = {
      {"default cursor, digested", crDefault, present},
      {"hourglass already showing, digested", crHourGlass, present},
      {"other cursor, digested", kOtherCursor, present},
      {"default cursor, file not found", crDefault, missing},
      {"hourglass already showing, file not found", crHourGlass, missing},
      {"other cursor, file not found", kOtherCursor, missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetCursorRecord(c.before);
    TSecHashDigest digest{};
    try {
      sec_hash_.HashFile(c.file, digest);
    } catch (const ESecHashException&) {
    }
    EXPECT_EQ(CursorsSet(), (std::vector<TCursor>{crHourGlass, c.before}));
    EXPECT_EQ(ScreenCursor(), c.before);
  }
}

}  // namespace
}  // namespace gs
