// The files the publishing tool writes: folders made as needed, the file
// written aside and placed by a rename, and the system's reason when the
// system refuses.
#include "tools/publish_upinfo/output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/temp_folder.h"
#include "tools/publish_upinfo/update_information_writer.h"

namespace gs {
namespace {

std::string ContentOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The text of the EPublication that action raises; empty when it raises none.
template <typename Action>
std::string RefusalOf(Action action) {
  try {
    action();
  } catch (const EPublication& error) {
    return error.what();
  }
  return "";
}

TEST(OutputFile, MakesTheFoldersAndPlacesTheFileWhole) {
  test::TempFolder folder;
  const auto path = folder.Path() / "site/qzd/updates/1.0/upinfo.txt";
  {
    TPendingFile file(path, "VER\t1\r\n");
    EXPECT_EQ(ContentOf(path.string() + ".new"), "VER\t1\r\n") << "written at once, aside";
    EXPECT_FALSE(std::filesystem::exists(path));
    file.Place();
  }
  EXPECT_EQ(ContentOf(path), "VER\t1\r\n");
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".new"));
}

TEST(OutputFile, LeavesTheOldFileAndNoneAsideWhenNotPlaced) {
  test::TempFolder folder;
  const auto path = folder.WriteFile("upinfo.txt", "old");
  { TPendingFile file(path, "new"); }
  EXPECT_EQ(ContentOf(path), "old");
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".new"));
}

TEST(OutputFile, GivesTheSystemsReasonWhenItCannotWrite) {
  const struct {
    const char* name;
    std::string blocker;  // a file where a folder would be
    std::string path;     // of the output, in the test's folder
  } cases[] = {
      {"a file in place of the folder", "site", "site/upinfo.txt"},
      {"a file in place of a parent folder", "site", "site/qzd/updates/upinfo.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    folder.WriteFile(c.blocker, "not a folder");
    const std::string refusal = RefusalOf([&] { TPendingFile(folder.Path() / c.path, "x"); });
    EXPECT_NE(refusal.find("cannot create the folder"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(std::strerror(ENOTDIR)), std::string::npos) << refusal;
    const std::string tree_refusal = RefusalOf([&] { CheckFolderWritable(folder.Path() / c.path); });
    EXPECT_NE(tree_refusal.find(std::strerror(ENOTDIR)), std::string::npos) << tree_refusal;
  }
}

TEST(OutputFile, ChecksAFolderWithoutLeavingAFile) {
  test::TempFolder folder;
  CheckFolderWritable(folder.Path() / "site/files");
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "site/files"));
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path() / "site/files"));
}

TEST(OutputFile, SaysWhenTheSystemGaveNoReason) {
  EXPECT_EQ(SystemReasonOf(ENOSPC), std::strerror(ENOSPC));
  EXPECT_EQ(SystemReasonOf(0), "the system gave no reason");
}

}  // namespace
}  // namespace gs
