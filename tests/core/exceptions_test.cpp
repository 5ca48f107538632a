/*
 * Checks the report text of errors and the messages of the file error types. ExceptionReportText
 * adds a full stop only when the last character sorts after '.' (U+002E). Thus '!', ')' and '-'
 * stay as they are, while '/', letters, digits and Japanese characters get one, and an empty
 * message stays empty. EInOutError turns known codes into fixed texts and others into a numbered
 * text, and EFCreateError and EFOpenError name the file.
 */
#include "core/exceptions.h"

#include <gtest/gtest.h>

namespace gs {
namespace {

TEST(ExceptionReportTextTest, AddsAFullStopAfterCharactersSortingAfterIt) {
  struct Case {
    const char* name;
    const wchar_t* message;
    const wchar_t* shown;
  } cases[] = {
      {"ends in a blank and exclamation mark", L"File not found !", L"File not found !"},
      {"ends in a letter", L"Connection refused", L"Connection refused."},
      {"ends in a digit", L"Error 5", L"Error 5."},
      {"ends in a parenthesis, which sorts before it", L"I/O エラー (32)", L"I/O エラー (32)"},
      {"ends in a full stop", L"Done.", L"Done."},
      {"ends in a hyphen, which sorts before the full stop", L"a-", L"a-"},
      {"ends in a slash, which sorts after it", L"a/", L"a/."},
      {"ends in a Japanese character", L"ファイル a を作成できません", L"ファイル a を作成できません."},
      {"empty", L"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExceptionReportText(c.message), c.shown);
  }
}

// Code 32 has no text of its own, so the generic form with the number in parentheses is expected.
TEST(InOutErrorTest, MessagesByCode) {
  EXPECT_EQ(EInOutError(2).Message(), L"ファイルが見つかりません");
  EXPECT_EQ(EInOutError(100).Message(), L"ファイルの末尾以降を読み込みました");
  EXPECT_EQ(EInOutError(100).ErrorCode(), 100);
  EXPECT_EQ(EInOutError(32).Message(), L"I/O エラー (32)");
}

TEST(FileErrorTest, NameTheFile) {
  EXPECT_EQ(EFCreateError(L"C:\\g\\a.zip").Message(), L"ファイル C:\\g\\a.zip を作成できません");
  EXPECT_EQ(EFOpenError(L"C:\\g\\upinfo.txt").Message(), L"ファイル C:\\g\\upinfo.txt は開けません");
}

}  // namespace
}  // namespace gs
