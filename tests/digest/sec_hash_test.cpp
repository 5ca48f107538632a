#include "digest/sec_hash.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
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

struct KnownAnswer {
  std::string name;
  std::string message;
  const char* sha1;
};

// FIPS 180's example messages, and the empty one.
std::vector<KnownAnswer> FipsKnownAnswers() {
  return {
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
}

// The bytes 0, 1, 2 ... in order, so that a byte out of place changes the
// digest: sizes that leave 55 bytes (the length still fits behind them), 56
// and 63 (it does not) in the last block, and whole blocks with none or one
// byte after them.
std::vector<KnownAnswer> BoundaryKnownAnswers() {
  struct Size {
    size_t size;
    const char* sha1;
  };
  const Size sizes[] = {
      {55, "8ae2d46729cfe68ff927af5eec9c7d1b66d65ac2"},  {56, "636e2ec698dac903498e648bd2f3af641d3c88cb"},
      {63, "6d942da0c4392b123528f2905c713a3ce28364bd"},  {64, "c6138d514ffa2135bfce0ed0b8fac65669917ec7"},
      {65, "69bd728ad6e13cd76ff19751fde427b00e395746"},  {119, "41c89d06001bab4ab78736b44efe7ce18ce6ae08"},
      {120, "d3dbd653bd8597b7475321b60a36891278e6a04a"}, {128, "e6434bc401f98603d7eda504790c98c67385d535"},
  };
  std::vector<KnownAnswer> answers;
  for (const Size& s : sizes) {
    std::string message(s.size, '\0');
    for (size_t i = 0; i < s.size; ++i) message[i] = static_cast<char>(i);
    answers.push_back({"bytes 0 to " + std::to_string(s.size - 1), message, s.sha1});
  }
  return answers;
}

TEST_P(SecHashTest, KnownAnswers) {
  for (const KnownAnswer& c : FipsKnownAnswers()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HexDigestOf(folder_.WriteFile("known.bin", c.message)), c.sha1);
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

// Where a message is cut in two: everywhere for the short ones; for a long one
// around its first and last blocks and in the middle, as cutting it
// everywhere would take hours.
std::vector<size_t> SplitOffsets(size_t size) {
  std::vector<size_t> offsets;
  if (size <= 1000) {
    for (size_t offset = 0; offset <= size; ++offset) offsets.push_back(offset);
    return offsets;
  }
  for (size_t offset : {size_t{0}, size_t{1}, size_t{55}, size_t{56}, size_t{63}, size_t{64}, size_t{65}, size / 2,
                        size - 65, size - 64, size - 63, size - 1, size}) {
    offsets.push_back(offset);
  }
  return offsets;
}

// Bytes fed in pieces give the digest of the whole message, however the
// message is cut.
TEST_P(SecHashTest, MessagesFedInPieces) {
  std::vector<KnownAnswer> answers = FipsKnownAnswers();
  for (KnownAnswer& answer : BoundaryKnownAnswers()) answers.push_back(std::move(answer));
  for (const KnownAnswer& c : answers) {
    SCOPED_TRACE(c.name);
    const std::string_view message = c.message;

    sec_hash_.InitContext();
    sec_hash_.Update(message.data(), message.size());
    EXPECT_EQ(DigestHexText(sec_hash_.Final()), c.sha1) << "whole";

    sec_hash_.InitContext();
    for (const char& byte : message) sec_hash_.Update(&byte, 1);
    EXPECT_EQ(DigestHexText(sec_hash_.Final()), c.sha1) << "byte by byte";

    for (size_t offset : SplitOffsets(message.size())) {
      sec_hash_.InitContext();
      sec_hash_.Update(message.data(), offset);
      sec_hash_.Update(message.data() + offset, message.size() - offset);
      EXPECT_EQ(DigestHexText(sec_hash_.Final()), c.sha1) << "split at " << offset;
    }
  }
}

// Final is asked of a const object and leaves the message going on: the FIPS
// message begins with "abc", whose digest is asked on the way.
TEST_P(SecHashTest, FinalLeavesTheMessageGoingOn) {
  const std::string message = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  const TSecHash& digest_so_far = sec_hash_;
  EXPECT_EQ(DigestHexText(digest_so_far.Final()), "da39a3ee5e6b4b0d3255bfef95601890afd80709") << "new object";
  sec_hash_.Update(nullptr, 0);
  EXPECT_EQ(DigestHexText(digest_so_far.Final()), "da39a3ee5e6b4b0d3255bfef95601890afd80709") << "nothing added";
  sec_hash_.Update(message.data(), 3);
  EXPECT_EQ(DigestHexText(digest_so_far.Final()), "a9993e364706816aba3e25717850c26c9cd0d89d") << "abc";
  EXPECT_EQ(DigestHexText(digest_so_far.Final()), "a9993e364706816aba3e25717850c26c9cd0d89d") << "abc again";
  sec_hash_.Update(message.data() + 3, message.size() - 3);
  EXPECT_EQ(DigestHexText(digest_so_far.Final()), "84983e441c3bd26ebaae4aa1f95129e5e54670f1") << "whole message";

  // Asked after every byte, whatever the last block holds then.
  for (const KnownAnswer& c : BoundaryKnownAnswers()) {
    SCOPED_TRACE(c.name);
    sec_hash_.InitContext();
    for (const char& byte : c.message) {
      sec_hash_.Update(&byte, 1);
      digest_so_far.Final();
    }
    EXPECT_EQ(DigestHexText(digest_so_far.Final()), c.sha1);
  }
}

// InitContext and HashFile drop what was added before.
TEST_P(SecHashTest, NewMessagesStartEmpty) {
  sec_hash_.Update("xyz", 3);
  sec_hash_.InitContext();
  sec_hash_.Update("abc", 3);
  EXPECT_EQ(DigestHexText(sec_hash_.Final()), "a9993e364706816aba3e25717850c26c9cd0d89d") << "InitContext";

  sec_hash_.Update("xyz", 3);
  EXPECT_EQ(HexDigestOf(folder_.WriteFile("abc.txt", "abc")), "a9993e364706816aba3e25717850c26c9cd0d89d")
      << "HashFile";
}

}  // namespace
}  // namespace gs
