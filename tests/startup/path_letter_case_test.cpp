#include "startup/path_letter_case.h"

#include <gtest/gtest.h>

namespace gs {
namespace {

TEST(UpperCaseLetterOfPathTest, TurnsLowerCaseLettersOfEachAlphabet) {
  struct Case {
    wchar_t lower;
    wchar_t upper;
  } cases[] = {
      {L'a', L'A'}, {L'z', L'Z'},
      {L'à', L'À'}, {L'é', L'É'}, {L'þ', L'Þ'}, {L'ÿ', L'Ÿ'},
      {L'ā', L'Ā'}, {L'į', L'Į'}, {L'ĳ', L'Ĳ'}, {L'ĺ', L'Ĺ'}, {L'ň', L'Ň'}, {L'ŋ', L'Ŋ'}, {L'ŷ', L'Ŷ'},
      {L'ź', L'Ź'}, {L'ž', L'Ž'},
      {L'α', L'Α'}, {L'ω', L'Ω'}, {L'ά', L'Ά'}, {L'ί', L'Ί'}, {L'ό', L'Ό'}, {L'ώ', L'Ώ'},
      {L'а', L'А'}, {L'я', L'Я'}, {L'ё', L'Ё'}, {L'џ', L'Џ'},
      {L'ａ', L'Ａ'}, {L'ｚ', L'Ｚ'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpperCaseLetterOfPath(c.lower), c.upper) << static_cast<int>(c.lower);
    EXPECT_EQ(UpperCaseLetterOfPath(c.upper), c.upper) << static_cast<int>(c.upper);
  }
}

TEST(UpperCaseLetterOfPathTest, LeavesWhatHasNoUpperCase) {
  for (wchar_t c : {L'ß', L'÷', L'ς', L'ѡ', L'ı', L'ĸ', L'ŉ', L'ſ', L'\\', L':', L'1',
                    L'あ', L'ア', L'ｱ', L'表', L'ー', L'Ａ'}) {
    EXPECT_EQ(UpperCaseLetterOfPath(c), c) << static_cast<int>(c);
  }
}

TEST(UpperCasePathTest, TurnsEveryLetter) {
  EXPECT_EQ(UpperCasePath(L"c:\\ゲーム\\José\\ｖｅｒ１"), L"C:\\ゲーム\\JOSÉ\\ＶＥＲ１");
}

}  // namespace
}  // namespace gs
