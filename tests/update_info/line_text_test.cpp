/*
 * Table-driven tests fix three text helpers used on update-information lines: trimming, ASCII
 * upper-casing and splitting at the first separator. Each helper works byte by byte with no code
 * page awareness, which the rows with bytes of 0x80 and above make visible. Each table row carries
 * a label for SCOPED_TRACE.
 */
#include "update_info/line_text.h"

#include <gtest/gtest.h>

#include <string>

namespace gs {
namespace {

using namespace std::string_literals;

struct TTextCase {
  const char* name;
  std::string text;
  std::string expected;
};

// Every byte from 0 through 32 counts as removable, including NUL and the unit separator, but only
// at the two ends. Byte 33, DEL, 0xA0 and the two-byte full-width blank are all kept.
TEST(TrimTest, RemovesBytesUpToBlankAtBothEndsOnly) {
  const TTextCase cases[] = {
      {"empty", ""s, ""s},
      {"nothing to remove", "MSG\tx"s, "MSG\tx"s},
      {"only control bytes and blanks", " \t\r\n\x01\x1F "s, ""s},
      {"NUL and unit separator at the ends", "\0\x1F" "a\x1F\0"s, "a"s},
      {"tab at the start", "\tMSG\tx"s, "MSG\tx"s},
      {"trailing tabs and blanks", "DLD\thttp://h/a\t \t "s, "DLD\thttp://h/a"s},
      {"inner blanks and tabs stay", " a \t b "s, "a \t b"s},
      {"byte 33 stays", "!a!"s, "!a!"s},
      {"DEL stays", "\x7F" "a\x7F"s, "\x7F" "a\x7F"s},
      {"no-break space byte stays", "\xA0" "a\xA0"s, "\xA0" "a\xA0"s},
      {"full-width blank stays", "\x81\x40" "a\x81\x40"s, "\x81\x40" "a\x81\x40"s},
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Trim(c.text), c.expected);
  }
}

// Only bytes 'a' to 'z' change. Because the work is byte-wise, an 'a' that follows lead byte 0x82
// is still raised to 'A'.
TEST(UpperCaseTest, ChangesAToZOnly) {
  const TTextCase cases[] = {
      {"empty", ""s, ""s},
      {"lower case", "msg"s, "MSG"s},
      {"mixed case", "Msg dLd oPn"s, "MSG DLD OPN"s},
      {"neighbours of a and z stay", "`{@["s, "`{@["s},
      {"digits and tabs stay", "a1\tz9"s, "A1\tZ9"s},
      {"Latin-1 letters stay", "\xE0\xE9\xFF"s, "\xE0\xE9\xFF"s},
      {"byte by byte, also after a lead byte", "\x82" "a"s, "\x82" "A"s},
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UpperCase(c.text), c.expected);
  }
}

struct TSplitCase {
  const char* name;
  std::string text;
  char separator;
  std::string head;
  std::string tail;
};

// With no separator, the whole text becomes the head and the tail is emptied. Only the first
// separator is dropped, and blanks and NUL bytes around it are kept.
TEST(SplitAtFirstTest, DividesAtTheFirstSeparatorAndDropsIt) {
  const TSplitCase cases[] = {
      {"empty text", ""s, '\t', ""s, ""s},
      {"no separator", "MSG"s, '\t', "MSG"s, ""s},
      {"separator in the middle", "MSG\thello"s, '\t', "MSG"s, "hello"s},
      {"separator first", "\thello"s, '\t', ""s, "hello"s},
      {"separator last", "MSG\t"s, '\t', "MSG"s, ""s},
      {"separator alone", "\t"s, '\t', ""s, ""s},
      {"two separators", "\t\t"s, '\t', ""s, "\t"s},
      {"later separators stay in the tail", "a\tb\tc\t"s, '\t', "a"s, "b\tc\t"s},
      {"blanks around the separator stay", "a \t b"s, '\t', "a "s, " b"s},
      {"other separator", "a,b\tc,d"s, ',', "a"s, "b\tc,d"s},
      {"NUL bytes are ordinary", "a\0b\tc\0"s, '\t', "a\0b"s, "c\0"s},
  };
  for (const TSplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both outputs start filled, so each row proves that head and tail are overwritten, not
    // appended to.
    std::string head = "old head";
    std::string tail = "old tail";
    SplitAtFirst(c.text, c.separator, head, tail);
    EXPECT_EQ(head, c.head);
    EXPECT_EQ(tail, c.tail);
  }
}

// The outputs may alias the input. The first call writes its head into text, and the second reads
// tail while writing tail.
TEST(SplitAtFirstTest, TextMayBeTheHeadOrTheTail) {
  std::string text = "DLD\thttp://h/a\t0123456789";
  std::string tail;
  SplitAtFirst(text, '\t', text, tail);
  EXPECT_EQ(text, "DLD");
  EXPECT_EQ(tail, "http://h/a\t0123456789");

  std::string head;
  SplitAtFirst(tail, '\t', head, tail);
  EXPECT_EQ(head, "http://h/a");
  EXPECT_EQ(tail, "0123456789");
}

}  // namespace
}  // namespace gs
