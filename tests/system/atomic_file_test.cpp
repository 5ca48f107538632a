// WriteFileAtomically: afterwards the file holds exactly the new bytes, or,
// when it cannot be written, exactly what it held before; either way no
// temporary file is left beside it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "tests/support/temp_folder.h"
#include "win32/system/atomic_file.h"

namespace gs {
namespace {

namespace fs = std::filesystem;

constexpr char kName[] = "upinfo_serial.txt";
constexpr char kOld[] = "GS-ACCEPTED-SERIAL\t20261215\r\n";
constexpr char kNew[] = "GS-ACCEPTED-SERIAL\t7\r\n";

// Every file and folder under folder, subfolders included.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.push_back(entry.path().lexically_relative(folder).generic_string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Another program's handle on a file, shared for reading only (the running game).
class TFileInUse {
 public:
  explicit TFileInUse(const fs::path& path)
      : handle_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr,  // default security
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr)) {}  // no template
  ~TFileInUse() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  TFileInUse(const TFileInUse&) = delete;
  TFileInUse& operator=(const TFileInUse&) = delete;
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

TEST(AtomicFileTest, TheFileHoldsExactlyTheNewBytes) {
  const struct {
    const char* name;
    std::optional<std::string> old_content;  // nullopt: no file yet
    std::string bytes;
  } cases[] = {
      {"new file", std::nullopt, kNew},
      {"longer old file", kOld, kNew},
      {"shorter old file", "x", kOld},
      {"no bytes", kOld, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    const fs::path path = folder.Path() / kName;
    if (c.old_content) folder.WriteFile(kName, *c.old_content);
    WriteFileAtomically(path.wstring(), c.bytes);
    EXPECT_EQ(test::ContentOf(path), c.bytes);
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{kName});
  }
}

TEST(AtomicFileTest, AFileThatCannotBeWrittenStaysAsItWas) {
  // Each case prepares the file and gives back what must stay open while
  // the write is tried (nullptr for nothing).
  const struct {
    const char* name;
    std::function<std::unique_ptr<TFileInUse>(const fs::path& path)> prepare;
  } cases[] = {
      {"file in use without write sharing", [](const fs::path& path) { return std::make_unique<TFileInUse>(path); }},
      {"folder of that name",
       [](const fs::path& path) {
         fs::remove(path);
         fs::create_directory(path);
         return nullptr;
       }},
      {"missing folder",
       [](const fs::path& path) {
         fs::remove_all(path.parent_path());
         return nullptr;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    const fs::path path = folder.Path() / "game" / kName;
    folder.WriteFile(fs::path("game") / kName, kOld);
    const std::unique_ptr<TFileInUse> in_use = c.prepare(path);
    if (in_use) {
      ASSERT_TRUE(in_use->IsOpen());
    }
    const std::string before = test::ContentOf(path);
    const std::vector<std::string> names = Names(folder.Path());
    try {
      WriteFileAtomically(path.wstring(), kNew);
      ADD_FAILURE() << "no EFCreateError";
    } catch (const EFCreateError& error) {
      EXPECT_EQ(error.Message(), EFCreateError(path.wstring()).Message());
    }
    EXPECT_EQ(test::ContentOf(path), before);
    EXPECT_EQ(Names(folder.Path()), names);
  }
}

}  // namespace
}  // namespace gs
