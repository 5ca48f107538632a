/*
 * Answers free space through a folder handle opened once by the constructor. When the handle did
 * not open, or the volume query returns a negative status, it falls back to FreeSpaceOf(folder).
 */
#include "win32/system/folder_free_space.h"

#include <windows.h>
#include <winternl.h>

#include <utility>

#include "core/system/free_space.h"

namespace gs {

TFolderFreeSpace::TFolderFreeSpace(std::wstring folder)
    : folder_(std::move(folder)),
      handle_(CreateFileW(folder_.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}

std::optional<uint64_t> TFolderFreeSpace::Bytes() const {
  // The question GetDiskFreeSpaceExW asks for the bytes free to the caller.
  FILE_FS_FULL_SIZE_INFORMATION size{};
  IO_STATUS_BLOCK io{};
  if (!handle_.Valid() ||
      NtQueryVolumeInformationFile(handle_.Get(), &io, &size, sizeof(size), FileFsFullSizeInformation) < 0) {
    return FreeSpaceOf(folder_);
  }
  // Allocation units free to the caller, times sectors per unit, times bytes per sector: 1,000 × 8
  // × 512 gives 4,096,000 bytes.
  return static_cast<uint64_t>(size.CallerAvailableAllocationUnits.QuadPart) * size.SectorsPerAllocationUnit *
         size.BytesPerSector;
}

}  // namespace gs
