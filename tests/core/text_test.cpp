#include "core/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace gs {
namespace {

TEST(IsWellFormedShiftJisTest, EveryByteStandsForACharacter) {
  struct Case {
    const char* name;
    std::string bytes;
    bool well_formed;
  } cases[] = {
      {"empty", "", true},
      {"ASCII", "bin\\game.exe", true},
      {"double-byte characters, trail bytes 5C and FC", "\x95\x5C\x83\x5C\x81\xFC", true},
      {"half-width katakana", "\xB1\xDF", true},
      {"user-defined area", "\xF0\x40", true},
      {"lead byte before a slash", "bin/\xF3/NUL", false},
      {"lead byte before a colon", "\x82:", false},
      {"lead byte before a backslash-free control byte", "\x82\x0A", false},
      {"lead byte at the end", "a\x95", false},
      {"trail byte 7F", "\x81\x7F", false},
      {"byte 80 alone", "\x80", false},
      {"byte A0 alone", "\xA0", false},
      {"bytes FD to FF", "\xFD\xFE\xFF", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsWellFormedShiftJis(c.bytes), c.well_formed);
  }
}


// Every layer reads numbers through this one routine: digits only, and never
// past the limit, also where the limit is below a single digit or at the top
// of the range.
TEST(DecimalValueTest, DigitsUpToTheLimit) {
  struct Case {
    const char* digits;
    uint64_t limit;
    std::optional<uint64_t> value;
  } cases[] = {
      {"0", 65535, 0},
      {"65535", 65535, 65535},
      {"065535", 65535, 65535},
      {"65536", 65535, std::nullopt},
      {"", 65535, std::nullopt},
      {"+1", 65535, std::nullopt},
      {"1 ", 65535, std::nullopt},
      {"0x10", 65535, std::nullopt},
      {"9", 5, std::nullopt},
      {"5", 5, 5},
      {"18446744073709551615", UINT64_MAX, UINT64_MAX},
      {"18446744073709551616", UINT64_MAX, std::nullopt},
      {"99999999999999999999", UINT64_MAX, std::nullopt},
      {"9223372036854775808", INT64_MAX, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits + std::string(" up to ") + std::to_string(c.limit));
    EXPECT_EQ(DecimalValue(c.digits, c.limit), c.value);
  }
}

// Serials and sizes of the update information: at most 19 digits, so that
// even a value that would fit in 64 bits is refused when written longer.
TEST(DecimalNumberTest, OneToNineteenDigits) {
  struct Case {
    const char* name;
    const char* digits;
    std::optional<uint64_t> value;
  } cases[] = {
      {"zero", "0", 0},
      {"a date", "20261215", 20261215},
      {"19 nines", "9999999999999999999", 9999999999999999999u},
      {"20 digits", "10000000000000000000", std::nullopt},
      {"20 digits with a leading zero", "00000000000000000001", std::nullopt},
      {"empty", "", std::nullopt},
      {"letter", "7a", std::nullopt},
      {"minus", "-7", std::nullopt},
      {"blank in front", " 7", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecimalNumber(c.digits), c.value);
  }
}

// Letter case is folded for A to Z alone: other letters, and bytes of
// Shift-JIS characters that are no ASCII letter, stay as they are.
TEST(AsciiCaseTest, FoldsAToZOnly) {
  EXPECT_TRUE(EqualsIgnoringAsciiCase("Content-LENGTH", "content-length"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("chunked", "chunke"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\xC1", "\xE1"));  // Latin-1 A and a with an accent
  EXPECT_EQ(LowerCase("HTTP://Host\x95\x5C"), "http://host\x95\x5C");
  EXPECT_EQ(UpperCase(std::wstring_view(L"con\u00B9.txt \u00E9")), L"CON\u00B9.TXT \u00E9");
}

TEST(HexDigitTest, BothCasesInNoOtherByte) {
  for (char c : std::string("0123456789abcdefABCDEF")) EXPECT_GE(HexDigitValue(c), 0) << c;
  for (char c : std::string("gG/:@`\x80 ")) EXPECT_EQ(HexDigitValue(c), -1) << c;
  EXPECT_EQ(HexDigitValue('f'), 15);
  EXPECT_EQ(HexDigitValue('A'), 10);
  EXPECT_EQ(UpperHexDigit(0xAB), 'B');
}

// A lead byte takes the byte after it along, whatever that byte is, except at
// the very end.
TEST(ShiftJisCharacterSizeTest, LeadBytesTakeTheNextByte) {
  const std::string_view text("a\x95\x5C\xB1\x82", 5);
  EXPECT_EQ(ShiftJisCharacterSize(text, 0), 1u);
  EXPECT_EQ(ShiftJisCharacterSize(text, 1), 2u);
  EXPECT_EQ(ShiftJisCharacterSize(text, 3), 1u);  // half-width katakana
  EXPECT_EQ(ShiftJisCharacterSize(text, 4), 1u);  // a lead byte at the end
}

}  // namespace
}  // namespace gs
