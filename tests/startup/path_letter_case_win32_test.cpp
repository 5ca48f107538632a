// The file systems of Windows compare names by the system's upper case of
// each character: wherever the portable rule turns a letter, the system
// turns it alike, and in the alphabets the rule covers it misses none.
#include <windows.h>

#include <gtest/gtest.h>

#include "startup/path_letter_case.h"

extern "C" WCHAR NTAPI RtlUpcaseUnicodeChar(WCHAR c);

namespace gs {
namespace {

bool Covered(wchar_t c) {
  return c < 0x0180 || (c >= 0x0386 && c <= 0x03CE) || (c >= 0x0400 && c < 0x0460) || (c >= 0xFF00 && c < 0xFF60);
}

TEST(UpperCaseLetterOfPathWin32Test, AgreesWithTheSystem) {
  int differences = 0;
  for (unsigned code = 1; code < 0x10000; ++code) {
    const auto c = static_cast<wchar_t>(code);
    const wchar_t ours = UpperCaseLetterOfPath(c);
    if (ours == c && !Covered(c)) continue;
    const wchar_t system = RtlUpcaseUnicodeChar(c);
    if (ours != system && ++differences <= 40) {
      ADD_FAILURE() << std::hex << "U+" << code << ": ours U+" << static_cast<unsigned>(ours) << ", the system's U+"
                    << static_cast<unsigned>(system);
    }
  }
  EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace gs
