// The digest against what only Windows does to files: attributes, sharing
// between handles, long names and the names it rejects.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/exceptions.h"
#include "digest/digest_text.h"
#include "digest/sec_hash.h"
#include "tests/support/temp_folder.h"
#include "win32/system/handle_owners.h"

namespace gs {
namespace {

using test::TempFolder;

// The hex text that the digest of the three bytes "abc" must give; each test that digests a file
// writes exactly those bytes into it.
constexpr char kAbcSha1[] = "a9993e364706816aba3e25717850c26c9cd0d89d";

// Each test gets its own temporary folder and a digest object of its own, so no case sees
// another's files.
class SecHashWin32Test : public testing::Test {
 protected:
  // The digest's text, or the message of what it raised.
  std::string DigestOrError(const std::filesystem::path& file) {
    // Folding the raised Exception into its message lets one EXPECT_EQ check both a digest and a
    // failure, since a hex digest and an error text can never be equal.
    try {
      TSecHashDigest digest{};
      sec_hash_.HashFile(file, digest);
      return DigestHexText(digest);
    } catch (const Exception& error) {
      return error.what();
    }
  }

  TempFolder folder_;
  TSecHash sec_hash_;
};

TEST_F(SecHashWin32Test, FileWithTheReadOnlyAttributeIsDigested) {
  const auto file = folder_.WriteFile("read_only.txt", "abc");
  // ASSERT rather than EXPECT: without the attribute set, the check below would prove nothing
  // about read-only files.
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(DigestOrError(file), kAbcSha1);
  // Windows refuses to delete a read-only file, so the attribute is cleared again before the
  // folder is cleaned up; this still runs when the EXPECT above failed, because EXPECT does not
  // end the test.
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Another program has the file open; the digest only needs it to share reading.
TEST_F(SecHashWin32Test, FileHeldOpenByAnotherHandle) {
  // access and share are passed straight to CreateFileW for the other program's handle; expected
  // is either the digest text or the message the digest raises.
  struct Case {
    const char* name;
    DWORD access;
    DWORD share;
    const char* expected;
  };
  // Only the last case leaves the digest no way to read: a handle that shares nothing makes every
  // other open fail, and the digest reports that as a file it could not find.
  const Case cases[] = {
      {"writing, sharing reading only", GENERIC_WRITE, FILE_SHARE_READ, kAbcSha1},
      {"reading and writing, sharing both", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
       kAbcSha1},
      {"deleting, sharing everything", GENERIC_WRITE | DELETE,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kAbcSha1},
      {"reading, sharing nothing", GENERIC_READ, 0, "File not found !"},
  };
  // The file is written once and opened again by every case, so each case's handle must be closed
  // by the end of its iteration; one still open and sharing only reading would make the next
  // case's open for writing fail.
  const auto file = folder_.WriteFile("in_use.txt", "abc");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // OPEN_EXISTING opens the file the digest reads and never creates another.
    TKernelHandle other(CreateFileW(file.c_str(), c.access, c.share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                   nullptr));
    ASSERT_TRUE(other.Valid());
    EXPECT_EQ(DigestOrError(file), c.expected);
  }
}

TEST_F(SecHashWin32Test, PathsLongerThan259Characters) {
  // Three levels of 100 characters add 303 characters with their separators, and "\\file.txt" 9
  // more, so every path built here is past 259 characters whatever the temporary folder's own
  // length.
  const std::wstring folder = folder_.Path().wstring() + L"\\" + std::wstring(100, L'd') + L"\\" +
                              std::wstring(100, L'e') + L"\\" + std::wstring(100, L'f');
  // The "\\?\" prefix lets the directories be created past the usual length limit;
  // create_directories returns true only when it made at least one.
  ASSERT_TRUE(std::filesystem::create_directories(L"\\\\?\\" + folder));
  const std::wstring name = folder + L"\\file.txt";
  {
    // The handle lives only in this block: it shares nothing, so it has to be closed before the
    // digest tries to open the file.
    TKernelHandle file(CreateFileW((L"\\\\?\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.Valid());
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.Get(), "abc", 3, &written, nullptr));
  }
  std::wstring with_slashes = name;
  // The same path with every backslash turned into a forward slash.
  for (wchar_t& c : with_slashes) c = c == L'\\' ? L'/' : c;
  struct Case {
    const char* name;
    std::wstring path;
    const char* expected;
  };
  // "through .." climbs from the last level to its parent and back down into it, so it names the
  // same file with a longer text; the missing file is as long as the rest, so it fails for its
  // name and not its length.
  const Case cases[] = {
      {"plain", name, kAbcSha1},
      {"forward slashes", with_slashes, kAbcSha1},
      {"through ..", folder + L"\\..\\" + std::wstring(100, L'f') + L"\\file.txt", kAbcSha1},
      {"extended-length already", L"\\\\?\\" + name, kAbcSha1},
      {"missing file", folder + L"\\missing.txt", "File not found !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Guards the premise of every case: a path that fell back under the limit would pass without
    // testing long names at all.
    ASSERT_GT(c.path.size(), 259u);
    EXPECT_EQ(DigestOrError(c.path), c.expected);
  }
  // The temporary folder's own clean-up cannot reach names this long.
  EXPECT_TRUE(DeleteFileW((L"\\\\?\\" + name).c_str()));
  // Removes the levels deepest first, cutting the text at its last backslash each time and
  // stopping at the temporary folder's own length: three passes, one for each 100-character level.
  for (std::wstring level = folder; level.size() > folder_.Path().wstring().size();
       level.resize(level.rfind(L'\\'))) {
    // RemoveDirectoryW removes only empty directories, which is why the file was deleted first and
    // the levels go from the deepest up.
    EXPECT_TRUE(RemoveDirectoryW((L"\\\\?\\" + level).c_str()));
  }
}

TEST_F(SecHashWin32Test, NamesWindowsRejectsAreNotFound) {
  // Each of these characters is refused in a Windows file name, so none of these files can exist.
  for (const wchar_t* name : {L"bad<name>.txt", L"what?.txt", L"star*.txt", L"pipe|.txt", L"quote\".txt"}) {
    SCOPED_TRACE(std::filesystem::path(name).string());
    EXPECT_EQ(DigestOrError(folder_.Path() / name), "File not found !");
  }
}

// Under Wine the host's attribute files say 4096 bytes and give fewer.
TEST_F(SecHashWin32Test, FileShorterThanItsSizeRaisesReadPastEnd) {
  // A path that exists only where the host's files are reachable under drive Z:.
  const std::filesystem::path file = L"Z:\\sys\\devices\\system\\cpu\\online";
  std::error_code error;
  // The error code keeps file_size from throwing; where the file is absent the size is not 4096
  // and the test is skipped.
  if (std::filesystem::file_size(file, error) != 4096) GTEST_SKIP() << "no host attribute file here";
  // The file claims more bytes than a read gives, so the digest must raise its read-past-end error
  // instead of returning a digest of fewer bytes.
  EXPECT_EQ(DigestOrError(file), EInOutError(kReadPastEndError).what());
}

}  // namespace
}  // namespace gs
