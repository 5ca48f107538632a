// The SUM and VER lines of signed update information, read by the same line
// rules as every other line.
#include <gtest/gtest.h>

#include "core/text.h"
#include "update_info/accepted_serial.h"
#include "update_info/signed_update_lines.h"
#include "update_info/update_script_lines.h"

namespace gs {
namespace {

constexpr char kDigest[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

std::optional<TSignedUpdateLines> Read(std::string_view file, TSignedLinesFault& fault) {
  return ReadSignedUpdateLines(UpdateScriptLines(file), fault);
}

TEST(SignedUpdateLines, ReadsSerialAndContents) {
  const std::string file = std::string("MSG\thello\r\nvEr\t20261215\r\n") + "SUM\tgame.exe\t3\t" + kDigest +
                           "\r\nsum\tbin/tool.exe\t0\t" + "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855" +
                           "\r\nDLD\thttp://h/f/game.exe\tA970BA859C\r\nOPN\tbin\\tool.exe\tDAE63256AF\r\n" +
                           "OPN\tbin/tool.exe\tDAE63256AF\r\n";
  TSignedLinesFault fault;
  const auto lines = Read(file, fault);
  ASSERT_TRUE(lines) << fault.subject;
  EXPECT_EQ(lines->serial, 20261215u);
  ASSERT_TRUE(lines->Find("game.exe"));
  EXPECT_EQ(lines->Find("game.exe")->size, 3u);
  EXPECT_EQ(HexText(lines->Find("game.exe")->sha256.data(), 32), kDigest);
  ASSERT_TRUE(lines->Find("bin\\tool.exe"));
  EXPECT_EQ(lines->Find("bin\\tool.exe"), lines->Find("bin/tool.exe"));
  EXPECT_FALSE(lines->Find("GAME.EXE"));
}

TEST(SignedUpdateLines, FaultsRefuseTheFile) {
  const std::string sum = std::string("SUM\tgame.exe\t3\t") + kDigest + "\r\n";
  const std::string ver = "VER\t7\r\n";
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
    EXPECT_FALSE(Read(c.file, fault));
    EXPECT_EQ(fault.text, c.fault);
  }
}

TEST(SignedUpdateLines, SameSumLineTwiceAndUnusedSumLinesAreFine) {
  const std::string sum = std::string("SUM\tgame.exe\t3\t") + kDigest + "\r\n";
  TSignedLinesFault fault;
  EXPECT_TRUE(Read("VER\t1\r\n" + sum + sum + "SUM\tspare.dat\t3\t" + kDigest + "\r\n", fault));
}

TEST(AcceptedSerial, TextRoundTripsAndDamageIsSeen) {
  EXPECT_EQ(AcceptedSerialText(20261215), "GS-ACCEPTED-SERIAL\t20261215\r\n");
  for (uint64_t serial : {uint64_t{0}, uint64_t{1}, uint64_t{9999999999999999999u}}) {
    EXPECT_EQ(AcceptedSerialOfText(AcceptedSerialText(serial)), serial);
  }
  const std::string good = AcceptedSerialText(20261215);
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
