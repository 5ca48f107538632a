/*
 * Lists, reads and removes the files in the work folder whose names start with "~gs", for the
 * sweep of what downloads leave behind. DownloadFiles pairs each match that is not a folder with
 * its last write time as one 64-bit count. Read and Remove append the listed name to work_dir_,
 * which must end in a backslash.
 */
#include "app/download_leftovers.h"

#include <windows.h>

#include "core/exceptions.h"
#include "core/system/file_stamp.h"
#include "core/system/whole_file.h"

namespace gs {
namespace {

// The high half is shifted above the low half, giving the FILETIME as one 64-bit count.
int64_t FileTimeValue(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

}  // namespace

std::vector<TFolderEntry> TWorkFolderLeftovers::DownloadFiles() {
  std::vector<TFolderEntry> entries;
  WIN32_FIND_DATAW found;
  const std::wstring pattern = work_dir_ + L"~gs*";
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr,  // no search filter
                                   0);
  // No match, or no such folder, gives an empty list rather than an error.
  if (search == INVALID_HANDLE_VALUE) return entries;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      entries.push_back({found.cFileName, FileTimeValue(found.ftLastWriteTime)});
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return entries;
}

std::optional<std::string> TWorkFolderLeftovers::Read(const std::wstring& name, uint64_t max_size) {
  try {
    return ReadWholeFileUpTo(std::filesystem::path(work_dir_ + name), max_size);
  } catch (const Exception&) {
    return std::nullopt;
  }
}

void TWorkFolderLeftovers::Remove(const std::wstring& name) { DeleteFileW((work_dir_ + name).c_str()); }

int64_t TWorkFolderLeftovers::Now() { return FileTimeNow(); }

}  // namespace gs
