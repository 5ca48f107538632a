// The sweep of what downloads leave, over a scripted folder and clock.
#include "run/download_leftovers.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "core/system/file_stamp.h"
#include "core/text.h"
#include "run/partial_files.h"

namespace gs {
namespace {

// The scripted clock: Now() returns this and every file written without an age gets it, so each
// case's age is an exact offset from it.
constexpr int64_t kNow = 133'000'000'000'000'000;
// A day counted in kFileTimeSecond units; the cases use one day and eight days to fall on either
// side of the week a named partial file may stay.
constexpr int64_t kDay = 24 * 3600 * kFileTimeSecond;
// kNamed is among the URLs handed to the sweep, and kOther never is, so a partial file of kOther
// counts as one that no line names.
constexpr char kNamed[] = "http://update.test/files/named.pak";
constexpr char kOther[] = "http://update.test/files/other.pak";

// A file added with bytes only keeps last_write_time at kNow, so it is of age zero.
struct TScriptedFile {
  std::string bytes;
  int64_t last_write_time = kNow;
};

class TScriptedFolder : public TLeftoverFolder {
 public:
  std::map<std::wstring, TScriptedFile> files;
  std::set<std::wstring> unreadable;
  std::set<std::wstring> locked;  // cannot be removed

  // Only names beginning with "~gs" are listed, so game.exe never reaches the sweep, while
  // ~gsnotes.txt and the upper-case partial name are listed and must be left by the sweep itself.
  std::vector<TFolderEntry> DownloadFiles() override {
    std::vector<TFolderEntry> entries;
    for (const auto& [name, file] : files) {
      if (name.starts_with(L"~gs")) entries.push_back({name, file.last_write_time});
    }
    return entries;
  }
  // Gives nothing for a missing file, one marked unreadable, or one larger than max_size.
  std::optional<std::string> Read(const std::wstring& name, uint64_t max_size) override {
    const auto file = files.find(name);
    if (file == files.end() || unreadable.contains(name) || file->second.bytes.size() > max_size) return std::nullopt;
    return file->second.bytes;
  }
  // A locked name is silently left in place; the sweep gets no error back, and the file simply
  // remains.
  void Remove(const std::wstring& name) override {
    if (!locked.contains(name)) files.erase(name);
  }
  int64_t Now() override { return kNow; }

  // A partial file of url with its description, written age ago.
  void AddPartial(const std::string& url, int64_t age) {
    const std::wstring name = PartialFileName(url);
    files[name] = {"part", kNow - age};
    files[PartialInfoName(name)] = {PartialInfoText({url, {100, std::nullopt}, std::nullopt}), kNow - age};
  }

  // The map keeps names sorted, each followed by a space, so the result can be compared with
  // NamesOf.
  std::string Names() const {
    std::string all;
    for (const auto& [name, file] : files) all += WideToUtf8(name) + " ";
    return all;
  }
};

// Sorts the expected names through a set (duplicates collapse) to match the order and format of
// Names().
std::string NamesOf(const std::vector<std::wstring>& names) {
  std::string all;
  for (const std::wstring& name : std::set<std::wstring>(names.begin(), names.end())) all += WideToUtf8(name) + " ";
  return all;
}

TEST(DownloadLeftovers, KeepOnlyNamedPartialFilesOfTheWeekAndTheFilesOfOthers) {
  const std::wstring named = PartialFileName(kNamed);
  const std::wstring other = PartialFileName(kOther);
  struct Case {
    const char* what;
    std::function<void(TScriptedFolder&)> setup;
    std::vector<std::wstring> stay;
  } cases[] = {
      {"a named partial file of yesterday stays with its description",
       [](TScriptedFolder& f) { f.AddPartial(kNamed, kDay); }, {named, PartialInfoName(named)}},
      {"a named partial file of eight days ago goes", [](TScriptedFolder& f) { f.AddPartial(kNamed, 8 * kDay); }, {}},
      {"a partial file that no line names goes", [](TScriptedFolder& f) { f.AddPartial(kOther, 0); }, {}},
      {"a partial file without description goes", [&](TScriptedFolder& f) { f.files[named] = {"part"}; }, {}},
      {"a partial file with another URL's description goes",
       [&](TScriptedFolder& f) {
         f.files[named] = {"part"};
         f.files[PartialInfoName(named)] = {PartialInfoText({kOther, {100, std::nullopt}, std::nullopt})};
       },
       {}},
      {"a partial file whose description cannot be read goes",
       [&](TScriptedFolder& f) {
         f.AddPartial(kNamed, 0);
         f.unreadable.insert(PartialInfoName(named));
       },
       {}},
      {"a damaged description takes its partial file along",
       [&](TScriptedFolder& f) {
         f.files[named] = {"part"};
         f.files[PartialInfoName(named)] = {"garbage"};
       },
       {}},
      {"a description without its partial file goes",
       [&](TScriptedFolder& f) { f.files[PartialInfoName(other)] = {PartialInfoText({kOther, {100, std::nullopt}, std::nullopt})}; },
       {}},
      {"temporary files of a program ended while writing go",
       [](TScriptedFolder& f) { f.files[L"~gs1a2b_0_0.tmp"] = {"body"}; }, {}},
      {"files of others stay",
       [](TScriptedFolder& f) {
         f.files[L"~gs_0123456789ABCDEF.partial"] = {"x"};
         f.files[L"game.exe"] = {"x"};
         f.files[L"~gsnotes.txt"] = {"x"};
       },
       {L"~gs_0123456789ABCDEF.partial", L"game.exe", L"~gsnotes.txt"}},
      {"a file that cannot be removed stays for a later sweep",
       [](TScriptedFolder& f) {
         f.files[L"~gs1a2b_0_0.tmp"] = {"body"};
         f.locked.insert(L"~gs1a2b_0_0.tmp");
       },
       {L"~gs1a2b_0_0.tmp"}},
  };
  // Each case starts from a fresh folder, so no file of one case leaks into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TScriptedFolder folder;
    c.setup(folder);
    // The third URL has no files in any case; only kNamed is both named and present.
    RemoveDownloadLeftovers(folder, {kNamed, "http://update.test/files/third.pak"});
    // An empty stay list expects an empty string, which means every file of the case was removed.
    EXPECT_EQ(folder.Names(), NamesOf(c.stay));
  }
}

}  // namespace
}  // namespace gs
