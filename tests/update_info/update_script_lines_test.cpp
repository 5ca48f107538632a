/*
 * Pins down how UpdateScriptLines splits the bytes of a script into lines. CR, LF and CR LF each
 * end a line, and the text stops at its first NUL. A Shift-JIS lead byte takes the next byte as
 * its second even when that byte is a CR or LF, and each line is cut to kMaxScriptLineBytes. Lines
 * come back without any trimming.
 */
#include "update_info/update_script_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gs {
namespace {

using namespace std::string_literals;
using TLines = std::vector<std::string>;

struct TLinesCase {
  const char* name;
  std::string bytes;
  TLines lines;
};

// Runs every case of a table under its name, comparing the whole list of lines.
template <size_t N>
void ExpectLines(const TLinesCase (&cases)[N]) {
  for (const TLinesCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UpdateScriptLines(c.bytes), c.lines);
  }
}

// A CR followed by LF is one break and any other pair is two: in a, CR, CR, LF, b the first CR
// ends a, and the CR LF ends an empty line.
TEST(UpdateScriptLinesTest, LineBreaks) {
  const TLinesCase cases[] = {
      {"CR LF", "a\r\nb\r\nc"s, {"a", "b", "c"}},
      {"LF alone", "a\nb\nc"s, {"a", "b", "c"}},
      {"CR alone", "a\rb\rc"s, {"a", "b", "c"}},
      {"mixed breaks", "a\rb\nc\r\nd"s, {"a", "b", "c", "d"}},
      {"LF CR is two breaks", "a\n\rb"s, {"a", "", "b"}},
      {"CR CR LF is two breaks", "a\r\r\nb"s, {"a", "", "b"}},
      {"CR LF LF is two breaks", "a\r\n\nb"s, {"a", "", "b"}},
      {"lines are not wrapped or trimmed", " MSG\t a b \t"s, {" MSG\t a b \t"}},
      {"other control bytes are no breaks", "a\x0B\x0C\x1A" "b"s, {"a\x0B\x0C\x1A" "b"}},
  };
  ExpectLines(cases);
}

// A break at the very end adds no empty line, but a second one does: a, CR LF, CR LF gives a and
// an empty line.
TEST(UpdateScriptLinesTest, LastLineAndEmptyTexts) {
  const TLinesCase cases[] = {
      {"empty text", ""s, {}},
      {"one line without break", "MSG\thello"s, {"MSG\thello"}},
      {"one line with CR LF", "MSG\thello\r\n"s, {"MSG\thello"}},
      {"one line with LF", "MSG\thello\n"s, {"MSG\thello"}},
      {"one line with CR", "MSG\thello\r"s, {"MSG\thello"}},
      {"a break alone is one empty line", "\r\n"s, {""}},
      {"LF CR alone is two empty lines", "\n\r"s, {"", ""}},
      {"an empty line at the end stays", "a\r\n\r\n"s, {"a", ""}},
      {"blank last line stays", "a\r\n "s, {"a", " "}},
      {"blank lines only", " \r\n\t\r\n\r\n"s, {" ", "\t", ""}},
  };
  ExpectLines(cases);
}

// In a, CR, NUL, LF, b the CR ends a, and the NUL ends the text before the LF could pair with the
// CR.
TEST(UpdateScriptLinesTest, TextEndsAtFirstNul) {
  const TLinesCase cases[] = {
      {"NUL in the third line", "MSG\t1\r\nMSG\t2\r\nMSG\t3\0MSG\t4\r\nMSG\t5\r\n"s,
       {"MSG\t1", "MSG\t2", "MSG\t3"}},
      {"NUL first", "\0MSG\thello\r\n"s, {}},
      {"NUL right after a break", "a\r\n\0b\r\n"s, {"a"}},
      {"NUL between CR and LF", "a\r\0\nb"s, {"a"}},
      {"NUL at the end", "a\r\nb\0"s, {"a", "b"}},
      {"second NUL changes nothing", "a\0b\0c"s, {"a"}},
  };
  ExpectLines(cases);
}

// 0x82, 0x95, 0xE0 and 0xFC are taken as lead bytes; 0x80, 0xA0, 0xFD and half-width katakana such
// as 0xB1 are not. In 0x82, CR, LF the CR is the second byte and the LF still ends the line.
TEST(UpdateScriptLinesTest, DoubleByteCharactersAreOneCharacter) {
  const TLinesCase cases[] = {
      {"Shift-JIS text", "MSG\t\x83\x65\x83\x58\x83\x67\r\nb"s, {"MSG\t\x83\x65\x83\x58\x83\x67", "b"}},
      {"second byte 0x5C stays", "\x95\x5C\\\r\nb"s, {"\x95\x5C\\", "b"}},
      {"LF after a lead byte is its second byte", "\x82\nb"s, {"\x82\nb"}},
      {"CR after a lead byte is its second byte", "\x82\r\nb"s, {"\x82\r", "b"}},
      {"last lead byte range", "\xFC\nb"s, {"\xFC\nb"}},
      {"upper lead byte range", "\xE0\nb"s, {"\xE0\nb"}},
      {"UTF-8 byte-order mark is text", "\xEF\xBB\xBFMSG\ta\r\nb"s, {"\xEF\xBB\xBFMSG\ta", "b"}},
      {"lead byte at the very end", "a\r\n\x82"s, {"a", "\x82"}},
      {"lead byte before the ending NUL", "a\x82\0\nb"s, {"a\x82"}},
      {"lead byte pairs do not shift later breaks", "\x82\xA0\x82\nx\ny"s, {"\x82\xA0\x82\nx", "y"}},
      {"half-width katakana is one byte", "\xB1\nb"s, {"\xB1", "b"}},
      {"0x80 is no lead byte", "\x80\nb"s, {"\x80", "b"}},
      {"0xA0 is no lead byte", "\xA0\nb"s, {"\xA0", "b"}},
      {"0xFD is no lead byte", "\xFD\nb"s, {"\xFD", "b"}},
  };
  ExpectLines(cases);
}

// With 4095 x bytes and the pair 0x82 0xA0 the line is 4097 bytes long. It comes back as its first
// 4096, so the lead byte is kept and 0xA0 is dropped, and the next line still starts after the
// break.
TEST(UpdateScriptLinesTest, LinesAreReadBackWithAtMost4096Bytes) {
  const std::string full(kMaxScriptLineBytes, 'x');
  const std::string one_over = full + "y";
  const std::string long_line = "MSG\t" + std::string(10000, 'z');
  // A double-byte character across the limit is cut after its lead byte.
  const std::string cut_pair = std::string(kMaxScriptLineBytes - 1, 'x') + "\x82\xA0";
  const TLinesCase cases[] = {
      {"exactly 4096 bytes", full + "\r\nb", {full, "b"}},
      {"4097 bytes", one_over + "\r\nb", {full, "b"}},
      {"long line between short ones", "a\r\n" + long_line + "\r\nb\r\n",
       {"a", long_line.substr(0, kMaxScriptLineBytes), "b"}},
      {"long last line without break", long_line, {long_line.substr(0, kMaxScriptLineBytes)}},
      {"double-byte character across the limit", cut_pair + "\nb",
       {cut_pair.substr(0, kMaxScriptLineBytes), "b"}},
  };
  ExpectLines(cases);
}

}  // namespace
}  // namespace gs
