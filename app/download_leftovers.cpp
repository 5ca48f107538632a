#include "app/download_leftovers.h"

#include <windows.h>

#include <optional>

#include "core/system/file_stamp.h"
#include "run/partial_files.h"
#include "win32/system/file_exists.h"

namespace gs {
namespace {

int64_t FileTimeValue(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

void Sweep(const std::wstring& work_dir, const WIN32_FIND_DATAW& found, const std::vector<std::string>& named_urls,
           int64_t now) {
  const std::wstring name = found.cFileName;
  const std::wstring path = work_dir + name;
  switch (LeftoverKindOf(name)) {
    case TLeftoverKind::kNone: return;
    case TLeftoverKind::kOldTemporary: DeleteFileW(path.c_str()); return;
    case TLeftoverKind::kPartialInfo:
      if (!FileExists(path.substr(0, path.size() - PartialInfoName(L"").size()))) DeleteFileW(path.c_str());
      return;
    case TLeftoverKind::kPartial: {
      const std::wstring info_path = PartialInfoName(path);
      const std::optional<TPartialInfo> info = ReadPartialInfo(info_path);
      if (PartialFileStays(name, info, FileTimeValue(found.ftLastWriteTime), now, named_urls)) return;
      DeleteFileW(path.c_str());
      DeleteFileW(info_path.c_str());
      return;
    }
  }
}

}  // namespace

void RemoveDownloadLeftovers(const std::wstring& work_dir, const std::vector<std::string>& named_urls) {
  WIN32_FIND_DATAW found;
  const std::wstring pattern = work_dir + L"~gs*";
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  const int64_t now = FileTimeNow();
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) Sweep(work_dir, found, named_urls, now);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace gs
