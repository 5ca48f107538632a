/*
 * Checks FingerprintText, which builds ten hex digits from a SHA-1 digest's five words, and
 * FileFingerprint, which digests a file through TSecHash and gives that text. Table cases pin
 * which digits of each word are taken. File cases use contents whose digests put zeros where a
 * digit is or is not taken. The cursor record shows the hourglass throughout, and the default
 * cursor afterwards even when the file is missing.
 */
#include "digest/fingerprint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/recording_screen_cursor.h"
#include "tests/support/temp_folder.h"

namespace gs {
namespace {

using test::CursorsSet;
using test::kOtherCursor;
using test::ResetCursorRecord;
using test::TempFolder;

// In the abc case, A9 is H0's first two digits, 70 is H1's second and third (4706816A), BA is H2's
// first two, 85 is H3's second and third, and 9C is H4's first two.
TEST(FingerprintTextTest, TakesTheTablesDigitsOfEachWord) {
  struct Case {
    const char* name;
    TSecHashDigest digest;
    const char* fingerprint;
  };
  // A digit outside the positions the table takes never shows, as the all-F words with zeros in
  // those positions give "0000000000".
  const Case cases[] = {
      {"digest of abc", {0xA9993E36, 0x4706816A, 0xBA3E2571, 0x7850C26C, 0x9CD0D89D}, "A970BA859C"},
      {"digest of the empty file", {0xDA39A3EE, 0x5E6B4B0D, 0x3255BFEF, 0x95601890, 0xAFD80709}, "DAE63256AF"},
      {"all zero", {0, 0, 0, 0, 0}, "0000000000"},
      {"all ones", {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, "FFFFFFFFFF"},
      {"first digits of H0, H2, H4 are zero", {0x0A000000, 0, 0x0B000000, 0, 0x0C000000}, "0A000B000C"},
      {"second digits of H1, H3 are zero", {0, 0x10F00000, 0, 0x20E00000, 0}, "000F000E00"},
      {"only the digits the table names count", {0x00FFFFFF, 0xF00FFFFF, 0x00FFFFFF, 0xF00FFFFF, 0x00FFFFFF},
       "0000000000"},
      {"each pair from its own word", {0x12000000, 0x03400000, 0x56000000, 0x07800000, 0x9A000000}, "123456789A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FingerprintText(c.digest), c.fingerprint);
  }
}

// The cursor record starts at the default before each test, and one TSecHash serves every case.
class FileFingerprintTest : public testing::Test {
 protected:
  void SetUp() override { ResetCursorRecord(crDefault); }

  TempFolder folder_;
  TSecHash sec_hash_;
};

// Contents chosen for where a 0 falls in their SHA-1 digests: a leading zero
// of a word is kept where the table takes a word's first digit, and a word's
// first digit is not taken where it starts from the second.
TEST_F(FileFingerprintTest, FingerprintsOfFiles) {
  struct Case {
    const char* name;
    const char* content;
    const char* fingerprint;
  };
  const Case cases[] = {
      {"abc", "abc", "A970BA859C"},
      {"empty file", "", "DAE63256AF"},
      {"H0 begins with 0 (042DC451...)", "i", "04FAC5A638"},
      {"H0 begins with 00 (002E23B9...)", "jf", "0012A3D71C"},
      {"H1 begins with 0, not taken (02469A0D...)", "ab", "DA247CB54B"},
      {"H1's second digit is 0 (209FB1C0...)", "g", "5409781379"},
      {"H2 begins with 0 (02767136...)", "r", "4D34028911"},
      {"H3 begins with 0, not taken (05F3E98F...)", "ai", "14F7565FC7"},
      {"H3's second digit is 0 (D0DFCB30...)", "c", "84BA460DEA"},
      {"H4 begins with 0 (0CDC0153...)", "ad", "4A6920630C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same file name is rewritten for each case.
    EXPECT_EQ(FileFingerprint(sec_hash_, folder_.WriteFile("file.txt", c.content)), c.fingerprint);
  }
}

// The hourglass shows for the whole call and the default cursor afterwards,
// whatever showed before.
TEST_F(FileFingerprintTest, LeavesTheDefaultCursor) {
  const auto file = folder_.WriteFile("file.txt", "abc");
  for (TCursor before : {crDefault, crHourGlass, kOtherCursor}) {
    SCOPED_TRACE("cursor before " + std::to_string(before));
    ResetCursorRecord(before);
    EXPECT_EQ(FileFingerprint(sec_hash_, file), "A970BA859C");
    // Ours, then the digest's own hourglass and its putting back what it found.
    EXPECT_EQ(CursorsSet(), (std::vector<TCursor>{crHourGlass, crHourGlass, crHourGlass, crDefault}));
    EXPECT_EQ(ScreenCursor(), crDefault);
  }
}

// The exact cursor sequence is not pinned for a failure, only that it begins with the hourglass
// and ends at the default.
TEST_F(FileFingerprintTest, MissingFileRaisesAndLeavesTheDefaultCursor) {
  for (TCursor before : {crDefault, crHourGlass, kOtherCursor}) {
    SCOPED_TRACE("cursor before " + std::to_string(before));
    ResetCursorRecord(before);
    try {
      FileFingerprint(sec_hash_, folder_.Path() / "missing.txt");
      ADD_FAILURE() << "no exception";
    } catch (const ESecHashException& error) {
      EXPECT_EQ(error.Message(), L"File not found !");
    }
    EXPECT_EQ(ScreenCursor(), crDefault);
    // Asserted first so that front() is never asked of an empty record.
    ASSERT_FALSE(CursorsSet().empty());
    EXPECT_EQ(CursorsSet().front(), crHourGlass);
  }
}

}  // namespace
}  // namespace gs
