// File stamps through the wide-character Win32 API. Taken for every file of
// every update run, so each stamp is one open for attributes and calls that
// the system answers from the open file; what the volume is (its serial
// number, file system and drive type, which take the system much longer) is
// asked once per folder.
#include "core/system/file_stamp.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "core/path_parts.h"
#include "win32/system/handle_owners.h"
#include "win32/system/long_paths.h"
#include "win32/system/open_file_stamp.h"

namespace gs {
namespace {

// The program runs from Windows 7 on, whose headers here lack the 128-bit
// file ID of Windows 8 and later.
constexpr auto kFileIdInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);
struct TFileIdInfo {
  ULONGLONG VolumeSerialNumber;
  BYTE Identifier[16];
};

struct TVolume {
  uint64_t serial = 0;
  // Not FAT or exFAT, and on a fixed drive.
  bool keeps_stamps = false;
  // The file system's IDs are 128 bits (ReFS); elsewhere (NTFS) the 64-bit
  // index is the whole ID.
  bool long_ids = false;
};

bool IsFatFileSystem(const wchar_t* name) {
  return _wcsicmp(name, L"FAT") == 0 || _wcsicmp(name, L"FAT32") == 0 || _wcsicmp(name, L"exFAT") == 0;
}

// Asked through a handle of the folder: Wine tells a drive's file system
// right only that way (by the root's name it gives NTFS for a FAT drive).
TVolume VolumeAt(const std::wstring& folder) {
  TVolume volume;
  TKernelHandle handle(CreateFileW(OpenableName(folder).c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  wchar_t file_system[MAX_PATH + 1] = {};
  DWORD serial = 0;
  std::wstring root(folder.size() + MAX_PATH, L'\0');
  if (!handle.Valid() ||
      !GetVolumeInformationByHandleW(handle.Get(), nullptr, 0, &serial, nullptr, nullptr, file_system,
                                     MAX_PATH + 1) ||
      !GetVolumePathNameW(folder.c_str(), root.data(), static_cast<DWORD>(root.size()))) {
    return volume;  // nothing known: no stamp of it is trusted
  }
  const UINT drive_type = GetDriveTypeW(root.c_str());
  volume.serial = serial;
  volume.keeps_stamps = !IsFatFileSystem(file_system) && (drive_type == DRIVE_FIXED || drive_type == DRIVE_RAMDISK);
  volume.long_ids = _wcsicmp(file_system, L"ReFS") == 0;
  return volume;
}

// The volume of the folder holding the file, asked once per folder for the
// program's life.
TVolume VolumeOfFolder(const std::wstring& folder) {
  static std::mutex mutex;
  static std::map<std::wstring, TVolume> volumes;
  {
    std::lock_guard lock(mutex);
    if (const auto known = volumes.find(folder); known != volumes.end()) return known->second;
  }
  const TVolume volume = VolumeAt(folder);
  std::lock_guard lock(mutex);
  volumes[folder] = volume;
  return volume;
}

void PutIndex(uint64_t index, TFileStamp& stamp) {
  for (size_t i = 0; i < sizeof index; ++i) stamp.file_id[i] = static_cast<uint8_t>(index >> (8 * i));
}

bool TakeFileId(HANDLE file, const TVolume& volume, TFileStamp& stamp) {
  if (volume.long_ids) {
    TFileIdInfo id;
    if (!GetFileInformationByHandleEx(file, kFileIdInfo, &id, sizeof id)) return false;
    std::copy(std::begin(id.Identifier), std::end(id.Identifier), stamp.file_id.begin());
    return true;
  }
  IO_STATUS_BLOCK status;
  LARGE_INTEGER index;
  if (NtQueryInformationFile(file, &status, &index, sizeof index, FileInternalInformation) != 0) return false;
  PutIndex(static_cast<uint64_t>(index.QuadPart), stamp);
  return true;
}

}  // namespace

std::optional<TFileStamp> FileStampOf(const std::filesystem::path& path) {
  const std::wstring& name = path.native();
  if (name.find(L'\0') != std::wstring::npos) return std::nullopt;
  // Attributes only: no share mode of another program's handle keeps this
  // open from succeeding, and the file's content is not touched. A folder
  // does not open without FILE_FLAG_BACKUP_SEMANTICS.
  TKernelHandle file(CreateFileW(OpenableName(name).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return std::nullopt;
  return StampOfOpenFile(file.Get(), name);
}

std::optional<TFileStamp> StampOfOpenFile(HANDLE file, const std::wstring& path) {
  const TVolume volume = VolumeOfFolder(FolderOfPath(FullPath(path)));
  TFileStamp stamp;
  stamp.volume_serial = volume.serial;
  stamp.volume_keeps_stamps = volume.keeps_stamps;
  FILE_BASIC_INFO times;
  LARGE_INTEGER size;
  if (!TakeFileId(file, volume, stamp) || !GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times) ||
      !GetFileSizeEx(file, &size)) {
    return std::nullopt;
  }
  stamp.last_write_time = times.LastWriteTime.QuadPart;
  stamp.change_time = times.ChangeTime.QuadPart;
  stamp.size = static_cast<uint64_t>(size.QuadPart);
  return stamp;
}

int64_t FileTimeNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return static_cast<int64_t>(uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime);
}

}  // namespace gs
