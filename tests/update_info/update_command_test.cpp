/*
 * Checks ParseUpdateCommand on single lines and, through UpdateScriptLines, on whole files. Each
 * line case states all five parts of the result: the kind, the upper-cased word, the argument
 * after the first TAB, and for DLD and OPN the field before the next TAB and the fingerprint after
 * it. The line cases cover trimming, letter case, Shift-JIS bytes and words that name no command.
 * The file cases cover blank lines, a byte-order mark, NUL bytes and the three kinds of line
 * break.
 */
#include "update_info/update_command.h"

#include <gtest/gtest.h>

#include <string>

#include "update_info/update_script_lines.h"

namespace gs {
namespace {

using namespace std::string_literals;
using K = TCommandKind;

// Expected parts of one parsed line; field and fingerprint stay empty for anything but DLD and
// OPN.
struct TCommandCase {
  const char* name;
  std::string line;
  K kind;
  std::string word;
  std::string argument;
  std::string field;
  std::string fingerprint;
};

// Compares every part, so a case fails on any difference, not only on the kind.
void ExpectCommand(const TUpdateCommand& command, const TCommandCase& c) {
  EXPECT_EQ(command.kind, c.kind);
  EXPECT_EQ(command.word, c.word);
  EXPECT_EQ(command.argument, c.argument);
  EXPECT_EQ(command.field, c.field);
  EXPECT_EQ(command.fingerprint, c.fingerprint);
}

// Blanks, TABs and CR are trimmed at both ends of the line but kept inside the text, and the word
// is upper-cased whatever case it was written in.
TEST(ParseUpdateCommandTest, MessageCommands) {
  const TCommandCase cases[] = {
      {"plain", "MSG\thello", K::Message, "MSG", "hello", "", ""},
      {"lower case word", "msg\thello", K::Message, "MSG", "hello", "", ""},
      {"mixed case word", "Msg\thello", K::Message, "MSG", "hello", "", ""},
      {"without TAB the text is empty", "MSG", K::Message, "MSG", "", "", ""},
      {"TABs in the text stay", "MSG\ta\tb\t\tc", K::Message, "MSG", "a\tb\t\tc", "", ""},
      {"blanks inside the text stay", "MSG\t a  b", K::Message, "MSG", " a  b", "", ""},
      {"TAB at the start is trimmed", "\tMSG\thello", K::Message, "MSG", "hello", "", ""},
      {"trailing TABs and blanks are trimmed", "MSG\thello \t \t", K::Message, "MSG", "hello", "", ""},
      {"leading blanks and CR are trimmed", "  \rMSG\thello", K::Message, "MSG", "hello", "", ""},
      {"Shift-JIS text", "MSG\t\x83\x65\x83\x58\x83\x67", K::Message, "MSG", "\x83\x65\x83\x58\x83\x67", "", ""},
  };
  for (const TCommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectCommand(ParseUpdateCommand(c.line), c);
  }
}

// The argument is cut at its next TAB into field and fingerprint without trimming either, so a
// blank next to that TAB stays and the fingerprint keeps any further TABs and text. A trailing TAB
// is trimmed with the line, so the URL alone then gets an empty fingerprint.
TEST(ParseUpdateCommandTest, DownloadAndStartCommands) {
  const TCommandCase cases[] = {
      {"download", "DLD\thttp://h/f.bin\t0123456789", K::Download, "DLD", "http://h/f.bin\t0123456789",
       "http://h/f.bin", "0123456789"},
      {"start", "OPN\tgame.exe\tABCDEF0123", K::Start, "OPN", "game.exe\tABCDEF0123", "game.exe",
       "ABCDEF0123"},
      {"lower case word, fingerprint case kept", "opn\tsub\\game.exe\tabcdef0123", K::Start, "OPN",
       "sub\\game.exe\tabcdef0123", "sub\\game.exe", "abcdef0123"},
      {"URL and TAB without fingerprint", "DLD\thttp://h/f.bin\t", K::Download, "DLD", "http://h/f.bin",
       "http://h/f.bin", ""},
      {"URL without TAB", "DLD\thttp://h/f.bin", K::Download, "DLD", "http://h/f.bin", "http://h/f.bin", ""},
      {"word alone", "OPN", K::Start, "OPN", "", "", ""},
      {"fingerprint followed by TAB and text", "DLD\thttp://h/f.bin\t0123456789\tmore", K::Download, "DLD",
       "http://h/f.bin\t0123456789\tmore", "http://h/f.bin", "0123456789\tmore"},
      {"blank after the inner TAB", "OPN\tgame.exe\t ABCDEF0123", K::Start, "OPN", "game.exe\t ABCDEF0123",
       "game.exe", " ABCDEF0123"},
      {"blank before the inner TAB", "OPN\tgame.exe \tABCDEF0123", K::Start, "OPN", "game.exe \tABCDEF0123",
       "game.exe ", "ABCDEF0123"},
      {"empty file name field", "OPN\t\tABCDEF0123", K::Start, "OPN", "\tABCDEF0123", "", "ABCDEF0123"},
      {"Shift-JIS file name", "OPN\t\x83\x51\x81\x5B\x83\x80.exe\tABCDEF0123", K::Start, "OPN",
       "\x83\x51\x81\x5B\x83\x80.exe\tABCDEF0123", "\x83\x51\x81\x5B\x83\x80.exe", "ABCDEF0123"},
  };
  for (const TCommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectCommand(ParseUpdateCommand(c.line), c);
  }
}

// Only an exact known word makes a command. Without a TAB the whole line is the word, so MSG hello
// gives the word MSG HELLO, and a blank before the TAB stays in the word. The byte-order mark
// stays as it is, and the full-width letters are not upper-cased.
TEST(ParseUpdateCommandTest, LinesThatAreNoCommand) {
  const TCommandCase cases[] = {
      {"empty line", "", K::None, "", "", "", ""},
      {"blank line", " \t \r", K::None, "", "", "", ""},
      {"blank instead of TAB", "MSG hello", K::None, "MSG HELLO", "", "", ""},
      {"blank before the TAB", "MSG \thello", K::None, "MSG ", "hello", "", ""},
      {"unknown word", "XYZ\thello", K::None, "XYZ", "hello", "", ""},
      {"word with more letters", "MSGS\thello", K::None, "MSGS", "hello", "", ""},
      {"shorter word", "MS\thello", K::None, "MS", "hello", "", ""},
      {"byte-order mark in the word", "\xEF\xBB\xBFMSG\thello", K::None, "\xEF\xBB\xBFMSG", "hello", "", ""},
      {"full-width letters are not upper-cased", "\x82\x8D\x82\x93\x82\x87\thello", K::None,
       "\x82\x8D\x82\x93\x82\x87", "hello", "", ""},
      {"comment-like line", "; MSG\thello", K::None, "; MSG", "hello", "", ""},
  };
  for (const TCommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectCommand(ParseUpdateCommand(c.line), c);
  }
}

// Whole files, from bytes to what each line asks for.
struct TFileCase {
  const char* name;
  std::string bytes;
  std::vector<K> kinds;
};

// One kind for each line that UpdateScriptLines gives, in order.
std::vector<K> KindsOfFile(const std::string& bytes) {
  std::vector<K> kinds;
  for (const std::string& line : UpdateScriptLines(bytes)) kinds.push_back(ParseUpdateCommand(line).kind);
  return kinds;
}

// A NUL ends the text: in the third line it drops the fourth line, and inside the word it leaves
// MS, which is no command. A byte-order mark spoils only the word of the first line, and a blank
// last line without a break still counts as a line.
TEST(UpdateScriptFileTest, CommandsOfWholeFiles) {
  const TFileCase cases[] = {
      {"empty file", ""s, {}},
      {"blank lines only", " \r\n\t\t\r\n\r\n  "s, {K::None, K::None, K::None, K::None}},
      {"unknown words only", "XYZ\t1\r\nREM\t2\r\n"s, {K::None, K::None}},
      {"one of each", "MSG\thi\r\nDLD\thttp://h/a\t0123456789\r\nOPN\ta\t0123456789\r\n"s,
       {K::Message, K::Download, K::Start}},
      {"byte-order mark hides the first line only", "\xEF\xBB\xBFMSG\t1\r\nMSG\t2\r\n"s, {K::None, K::Message}},
      {"NUL in the third line", "MSG\t1\r\nMSG\t2\r\nMSG\t3\0\r\nMSG\t4\r\n"s,
       {K::Message, K::Message, K::Message}},
      {"NUL inside the third command word", "MSG\t1\r\nMSG\t2\r\nMS\0G\t3\r\nMSG\t4\r\n"s,
       {K::Message, K::Message, K::None}},
  };
  for (const TFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KindsOfFile(c.bytes), c.kinds);
  }
}

TEST(UpdateScriptFileTest, LfAloneAndCrAloneGiveTheSameCommandsAsCrLf) {
  const std::string crlf = "MSG\tfirst\r\n\r\nDLD\thttp://h/a\t0123456789\r\n  \r\nopn\tgame.exe\tABCDEF0123\r\n";
  std::string lf;
  std::string cr;
  // Each CR LF pair becomes one LF in lf and one CR in cr; ++i skips the LF of the pair.
  for (size_t i = 0; i < crlf.size(); ++i) {
    if (crlf.compare(i, 2, "\r\n") == 0) {
      lf += '\n';
      cr += '\r';
      ++i;
    } else {
      lf += crlf[i];
      cr += crlf[i];
    }
  }
  const auto expected = UpdateScriptLines(crlf);
  // There are five lines, the empty one and the two-blank one included, so all three texts must
  // agree line by line.
  ASSERT_EQ(expected.size(), 5u);
  EXPECT_EQ(UpdateScriptLines(lf), expected);
  EXPECT_EQ(UpdateScriptLines(cr), expected);
}

}  // namespace
}  // namespace gs
