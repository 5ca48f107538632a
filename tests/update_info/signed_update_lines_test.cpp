// The SUM and VER lines of signed update information, read by the same line
// rules as every other line.
#include <gtest/gtest.h>

#include "core/text.h"
#include "update_info/accepted_serial.h"
#include "update_info/signed_update_lines.h"
#include "update_info/update_script_lines.h"

namespace gs {
namespace {

// Sixty-four lower-case hex digits, the form a SUM or CHK digest takes; its first 62 characters
// make the short-digest cases below.
constexpr char kDigest[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// Every file that is meant to be read carries this line, since a file with no FOR line is refused,
// as the no FOR line case shows.
constexpr char kForLine[] = "FOR\thttp://update.test/qzd/updates/1.0/upinfo.txt\r\n";

// Splits the bytes into lines by the same rules as every update script, then reads the signed
// lines from them; on refusal the result is empty and fault says why.
std::optional<TSignedUpdateLines> Read(std::string_view file, TSignedLinesFault& fault) {
  return ReadSignedUpdateLines(UpdateScriptLines(file), fault);
}

TEST(SignedUpdateLines, ReadsSerialAndContents) {
  // Command words are read in any case (vEr, sum), the second digest is upper-case hex, and a MSG
  // line sits among them unharmed. bin/tool.exe is started once with a backslash and once with a
  // slash, and both are covered by its one SUM line of size 0.
  const std::string file = std::string("MSG\thello\r\nvEr\t20261215\r\n") + "SUM\tgame.exe\t3\t" + kDigest +
                           "\r\nsum\tbin/tool.exe\t0\t" + "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855" +
                           "\r\nDLD\thttp://h/f/game.exe\tA970BA859C\r\nOPN\tbin\\tool.exe\tDAE63256AF\r\n" +
                           "OPN\tbin/tool.exe\tDAE63256AF\r\n" + kForLine;
  TSignedLinesFault fault;
  const auto lines = Read(file, fault);
  ASSERT_TRUE(lines) << fault.subject;
  EXPECT_EQ(lines->serial, 20261215u);
  ASSERT_TRUE(lines->Find("game.exe"));
  EXPECT_EQ(lines->Find("game.exe")->size, 3u);
  // The 64 hex digits are kept as 32 bytes, and turned back into hex they give kDigest again.
  EXPECT_EQ(HexText(lines->Find("game.exe")->sha256.data(), 32), kDigest);
  ASSERT_TRUE(lines->Find("bin\\tool.exe"));
  // Both separators find the same entry, while the letters of a name must match exactly, so
  // GAME.EXE finds nothing.
  EXPECT_EQ(lines->Find("bin\\tool.exe"), lines->Find("bin/tool.exe"));
  EXPECT_FALSE(lines->Find("GAME.EXE"));
}

// None of these files has a FOR line, so each expected text also shows that the fault named in the
// case is reported rather than the missing FOR line.
TEST(SignedUpdateLines, FaultsRefuseTheFile) {
  const std::string sum = std::string("SUM\tgame.exe\t3\t") + kDigest + "\r\n";
  const std::string ver = "VER\t7\r\n";
  // The 20-digit VER value 10000000000000000000 is below 2^64 (about 1.8 × 10^19), so its refusal
  // does not come from a 64-bit overflow. In the last case OPN names Game.exe where SUM names
  // game.exe; names match case by case, so that start has no SUM line.
  const struct {
    const char* name;
    std::string file;
    const wchar_t* fault;
  } cases[] = {
      {"no VER line", sum, L"VER 行がありません"},
      {"two VER lines", ver + sum + "VER\t8\r\n", L"VER 行が二つあります"},
      {"VER not a number", "VER\t7a\r\n", L"VER 行が正しくありません"},
      {"VER negative", "VER\t-7\r\n", L"VER 行が正しくありません"},
      {"VER of 20 digits", "VER\t10000000000000000000\r\n", L"VER 行が正しくありません"},
      {"VER empty", "VER\r\n", L"VER 行が正しくありません"},
      {"VER blank after the TAB", "VER\t 7\r\n", L"VER 行が正しくありません"},
      {"SUM short digest", ver + "SUM\tgame.exe\t3\t" + std::string(kDigest, 62) + "\r\n", L"SUM 行が正しくありません"},
      {"SUM digest not hex", ver + "SUM\tgame.exe\t3\t" + std::string(64, 'g') + "\r\n", L"SUM 行が正しくありません"},
      {"SUM size not a number", ver + "SUM\tgame.exe\t3k\t" + kDigest + "\r\n", L"SUM 行が正しくありません"},
      {"SUM without a name", ver + "SUM\t\t3\t" + kDigest + "\r\n", L"SUM 行が正しくありません"},
      {"SUM with a field more", ver + "SUM\tgame.exe\t3\t" + kDigest + "\tx\r\n", L"SUM 行が正しくありません"},
      {"CHK short digest", ver + "CHK\tgame.exe\thttp://h/i\t" + std::string(kDigest, 62) + "\r\n",
       L"CHK 行が正しくありません"},
      {"CHK without its URL", ver + "CHK\tgame.exe\t" + kDigest + "\r\n", L"CHK 行が正しくありません"},
      {"SUM lines that disagree", ver + sum + "SUM\tgame.exe\t4\t" + kDigest + "\r\n", L"SUM 行が食い違っています"},
      {"download without SUM", ver + sum + "DLD\thttp://h/f/other.dat\t0000000000\r\n",
       L"SUM 行のないファイルがあります"},
      {"start without SUM", ver + sum + "OPN\tother.exe\t0000000000\r\n", L"SUM 行のないファイルがあります"},
      {"start of a name in another case", ver + sum + "OPN\tGame.exe\t0000000000\r\n",
       L"SUM 行のないファイルがあります"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSignedLinesFault fault;
    // Each case must be refused and must also carry its own fault text, so a file refused for some
    // other reason fails the case.
    EXPECT_FALSE(Read(c.file, fault));
    EXPECT_EQ(fault.text, c.fault);
  }
}

// A repeated SUM line that agrees with itself and a SUM line that no download or start uses are
// both read; only SUM lines that disagree refuse the file.
TEST(SignedUpdateLines, SameSumLineTwiceAndUnusedSumLinesAreFine) {
  const std::string sum = std::string("SUM\tgame.exe\t3\t") + kDigest + "\r\n";
  TSignedLinesFault fault;
  EXPECT_TRUE(Read("VER\t1\r\n" + sum + sum + "SUM\tspare.dat\t3\t" + kDigest + "\r\n" + kForLine, fault));
}

// Which index a file gets is the CHK lines' own matter: lines that disagree
// leave the file without one and refuse nothing.
TEST(SignedUpdateLines, WellFormedChunkIndexLinesAreFine) {
  const std::string sum = std::string("SUM\tgame.exe\t3\t") + kDigest + "\r\n";
  const std::string chk = std::string("CHK\tgame.exe\thttp://h/game.exe.gschunks\t") + kDigest + "\r\n";
  const std::string other_chk = std::string("CHK\tgame.exe\thttp://h/other.gschunks\t") + kDigest + "\r\n";
  TSignedLinesFault fault;
  EXPECT_TRUE(Read("VER\t1\r\n" + sum + chk + other_chk + "DLD\thttp://h/f/game.exe\tA970BA859C\r\n" + kForLine,
                   fault))
      << fault.subject;
}

// EXP, when present, must be exactly eight digits naming a real calendar day; with no EXP line
// last_valid_day stays empty. FOR lines are kept in file order with their text untouched, and the
// word may be lower case.
TEST(SignedUpdateLines, ForAndExpiryLines) {
  const std::string head = std::string("VER\t1\r\n");
  const struct {
    const char* name;
    std::string file;
    const wchar_t* fault;  // nullptr: read
    std::vector<std::string> for_urls;
    std::optional<std::chrono::year_month_day> last_valid_day;
  } cases[] = {
      {"one FOR line, no EXP", head + kForLine, nullptr, {"http://update.test/qzd/updates/1.0/upinfo.txt"}, {}},
      {"two FOR lines, kept as written", head + "for\thttp://old.test/qzd/updates/1.0/upinfo.txt\r\n" +
                                             "FOR\tHTTP://New.test/qzd/updates/1.0/upinfo.txt\r\n",
       nullptr, {"http://old.test/qzd/updates/1.0/upinfo.txt", "HTTP://New.test/qzd/updates/1.0/upinfo.txt"}, {}},
      {"no FOR line", head, L"FOR 行がありません", {}, {}},
      {"an EXP line", head + kForLine + "EXP\t20261231\r\n", nullptr,
       {"http://update.test/qzd/updates/1.0/upinfo.txt"},
       std::chrono::year_month_day{std::chrono::year(2026), std::chrono::December, std::chrono::day(31)}},
      {"EXP on a leap day", head + kForLine + "EXP\t20280229\r\n", nullptr,
       {"http://update.test/qzd/updates/1.0/upinfo.txt"},
       std::chrono::year_month_day{std::chrono::year(2028), std::chrono::February, std::chrono::day(29)}},
      {"two EXP lines", head + kForLine + "EXP\t20261231\r\nEXP\t20261231\r\n", L"EXP 行が二つあります", {}, {}},
      {"EXP on no leap day", head + kForLine + "EXP\t20270229\r\n", L"EXP 行が正しくありません", {}, {}},
      {"EXP of month 13", head + kForLine + "EXP\t20261301\r\n", L"EXP 行が正しくありません", {}, {}},
      {"EXP of day 0", head + kForLine + "EXP\t20261200\r\n", L"EXP 行が正しくありません", {}, {}},
      {"EXP with dashes", head + kForLine + "EXP\t2026-12-31\r\n", L"EXP 行が正しくありません", {}, {}},
      {"EXP of seven digits", head + kForLine + "EXP\t2026123\r\n", L"EXP 行が正しくありません", {}, {}},
      {"EXP of nine digits", head + kForLine + "EXP\t020261231\r\n", L"EXP 行が正しくありません", {}, {}},
      {"EXP empty", head + kForLine + "EXP\r\n", L"EXP 行が正しくありません", {}, {}},
      {"EXP with a blank", head + kForLine + "EXP\t 20261231\r\n", L"EXP 行が正しくありません", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSignedLinesFault fault;
    const auto lines = Read(c.file, fault);
    if (c.fault) {
      EXPECT_FALSE(lines);
      EXPECT_EQ(fault.text, c.fault);
      continue;
    }
    // fault.text is wide, so it is turned into UTF-8 to be shown when the read fails.
    ASSERT_TRUE(lines) << WideToUtf8(fault.text);
    EXPECT_EQ(lines->for_urls, c.for_urls);
    EXPECT_EQ(lines->last_valid_day, c.last_valid_day);
  }
  // IsFor compares the whole URL exactly, so a host in another case or a trailing slash does not
  // match.
  TSignedLinesFault fault;
  const auto lines = Read(head + kForLine, fault);
  EXPECT_TRUE(lines->IsFor("http://update.test/qzd/updates/1.0/upinfo.txt"));
  EXPECT_FALSE(lines->IsFor("http://Update.test/qzd/updates/1.0/upinfo.txt"));
  EXPECT_FALSE(lines->IsFor("http://update.test/qzd/updates/1.0/upinfo.txt/"));
}

// The text is the word GS-ACCEPTED-SERIAL, a TAB, the decimal serial and CR LF; 0, 1 and the
// 19-digit 9999999999999999999 all read back unchanged.
TEST(AcceptedSerial, TextRoundTripsAndDamageIsSeen) {
  EXPECT_EQ(AcceptedSerialText(20261215), "GS-ACCEPTED-SERIAL\t20261215\r\n");
  for (uint64_t serial : {uint64_t{0}, uint64_t{1}, uint64_t{9999999999999999999u}}) {
    EXPECT_EQ(AcceptedSerialOfText(AcceptedSerialText(serial)), serial);
  }
  const std::string good = AcceptedSerialText(20261215);
  // good.substr(0, 22) keeps the 18-letter word, the TAB and three digits, cutting the text inside
  // the number. The other damaged texts are empty, lack the final LF, have a byte more, have no
  // number, are all NUL, or hold a letter among the digits.
  const std::string damaged_texts[] = {std::string(), good.substr(0, good.size() - 1), good.substr(0, 22), good + "x",
                                      "GS-ACCEPTED-SERIAL\t\r\n", std::string(good.size(), '\0'),
                                      "GS-ACCEPTED-SERIAL\t2026x215\r\n"};
  for (const std::string& damaged : damaged_texts) {
    SCOPED_TRACE(damaged);
    EXPECT_FALSE(AcceptedSerialOfText(damaged));
  }
}

}  // namespace
}  // namespace gs
