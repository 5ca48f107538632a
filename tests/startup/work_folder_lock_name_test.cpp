#include "startup/work_folder_lock_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"

namespace gs {
namespace {

std::wstring LongFolder(const std::wstring& part, int repeat) {
  std::wstring path = L"C:";
  for (int i = 0; i < repeat; ++i) path += L"\\" + part;
  return path;
}

// Each row: one folder, in every way of writing it that must give one name.
// Any two rows must give two names.
const std::vector<std::vector<std::wstring>> kFolders = {
    {L"C:\\Games\\Verktra", L"c:\\games\\verktra", L"C:\\GAMES\\VERKTRA\\", L"C:/Games/Verktra/",
     L"\\\\?\\C:\\Games\\Verktra", L"C:\\Games\\\\Verktra", L"C:\\Games\\.\\Verktra\\"},
    {L"C:\\Games\\Verktra2"},
    {L"C:\\Games"},
    {L"D:\\Games\\Verktra"},
    {L"T:\\", L"t:\\", L"T:"},
    {L"C:\\ゲーム\\表示ソフト\\", L"c:\\ゲーム\\表示ソフト", L"\\\\?\\C:\\ゲーム\\表示ソフト"},
    {L"C:\\ゲーム\\表示ソフト２"},
    {L"C:\\ｇａｍｅ", L"C:\\ＧＡＭＥ\\", L"c:\\Ｇａｍｅ"},
    {L"C:\\GAME"},  // half-width letters are other letters than full-width ones
    {L"C:\\Users\\José\\Spiel", L"C:\\USERS\\JOSÉ\\SPIEL"},
    {L"C:\\Users\\Jose\\Spiel"},
    {L"C:\\Игры\\Вельктра", L"c:\\игры\\вельктра\\"},
    {L"C:\\Παιχνίδια", L"c:\\ΠΑΙΧΝΊΔΙΑ"},
    {L"\\\\server\\share\\game", L"\\\\?\\UNC\\SERVER\\share\\game\\", L"\\\\Server\\Share\\Game"},
    {L"\\\\server\\share"},
    {LongFolder(L"LongFolderName", 40), LongFolder(L"longfoldername", 40) + L"\\",
     L"\\\\?\\" + LongFolder(L"LONGFOLDERNAME", 40)},
    {LongFolder(L"LongFolderName", 40) + L"X"},
    {LongFolder(L"長いフォルダー名", 60)},
};

TEST(WorkFolderLockNamesTest, OneFolderOneNameOtherFoldersOtherNames) {
  std::vector<std::wstring> names;
  for (const auto& spellings : kFolders) {
    const std::wstring name = WorkFolderLockNames(spellings.front()).lock;
    for (const std::wstring& spelling : spellings) {
      SCOPED_TRACE(WideToUtf8(spelling));
      EXPECT_EQ(WorkFolderLockNames(spelling).lock, name);
    }
    for (const std::wstring& other : names) EXPECT_NE(other, name) << WideToUtf8(spellings.front());
    names.push_back(name);
  }
}

TEST(WorkFolderLockNamesTest, NamesAreTheDigestOfTheKeyInTheSessionsNamespace) {
  // SHA-1 of the UTF-8 bytes of "C:\GAMES\VERKTRA".
  const TWorkFolderLockNames names = WorkFolderLockNames(L"c:\\games\\verktra\\");
  EXPECT_EQ(names.lock, L"Local\\GameStarter-C98ADDF5B32456F4E684686F3667A9F79E8EBF5B");
  EXPECT_EQ(names.window_record, names.lock + L"-Window");
}

TEST(WorkFolderLockNamesTest, EveryNameFitsAKernelObjectName) {
  for (const auto& spellings : kFolders) {
    for (const std::wstring& spelling : spellings) {
      const std::wstring name = WorkFolderLockNames(spelling).window_record;
      SCOPED_TRACE(WideToUtf8(spelling));
      EXPECT_EQ(name.size(), std::wstring(L"Local\\GameStarter--Window").size() + 40);
      // One backslash only, the namespace's; nothing but ASCII after it.
      EXPECT_EQ(name.find(L'\\'), 5u);
      EXPECT_EQ(name.find(L'\\', 6), std::wstring::npos);
      for (wchar_t c : name) EXPECT_TRUE(c > 0x20 && c < 0x7F);
    }
  }
}

TEST(WorkFolderKeyTest, KeepsTheFolderReadable) {
  EXPECT_EQ(WorkFolderKey(L"\\\\?\\UNC\\server\\Share\\.\\game\\"), L"\\\\SERVER\\SHARE\\GAME");
  EXPECT_EQ(WorkFolderKey(L"c:/ゲーム/José/"), L"C:\\ゲーム\\JOSÉ");
}

}  // namespace
}  // namespace gs
