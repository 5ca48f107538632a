#include "core/text.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace gs
