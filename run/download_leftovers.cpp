/*
 * Clears the download leftovers of the work folder in one pass. All listed names go into a set
 * first. Each name is then sorted by LeftoverKindOf, and the sweep removes old temporaries,
 * descriptions whose partial file is not listed, and partial files that PartialFileStays rejects,
 * each with its description.
 */
#include "run/download_leftovers.h"

#include <set>

#include "run/partial_files.h"

namespace gs {
namespace {

void SweepPartial(TLeftoverFolder& folder, const TFolderEntry& entry, const std::set<std::wstring>& names,
                  const std::vector<std::string>& named_urls, int64_t now) {
  const std::wstring info_name = PartialInfoName(entry.name);
  const std::optional<std::string> text = folder.Read(info_name, kMaxPartialInfoBytes);
  const std::optional<TPartialInfo> info = text ? ParsePartialInfo(*text) : std::nullopt;
  if (PartialFileStays(entry.name, info, entry.last_write_time, now, named_urls)) return;
  folder.Remove(entry.name);
  // The description is removed only when it was listed. Removals leave names unchanged, so the
  // description's own entry still finds its partial file named and is not removed twice.
  if (names.contains(info_name)) folder.Remove(info_name);
}

}  // namespace

void RemoveDownloadLeftovers(TLeftoverFolder& folder, const std::vector<std::string>& named_urls) {
  const std::vector<TFolderEntry> entries = folder.DownloadFiles();
  // One time serves every entry, so each partial file's age is measured from the same moment.
  const int64_t now = folder.Now();
  std::set<std::wstring> names;
  for (const TFolderEntry& entry : entries) names.insert(entry.name);
  for (const TFolderEntry& entry : entries) {
    switch (LeftoverKindOf(entry.name)) {
      case TLeftoverKind::kNone: break;
      case TLeftoverKind::kOldTemporary: folder.Remove(entry.name); break;
      case TLeftoverKind::kPartialInfo:
        if (!names.contains(PartialOfInfoName(entry.name))) folder.Remove(entry.name);
        break;
      case TLeftoverKind::kPartial: SweepPartial(folder, entry, names, named_urls, now); break;
    }
  }
}

}  // namespace gs
