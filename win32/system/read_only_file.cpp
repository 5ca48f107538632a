// Read-only files through the wide-character Win32 API.
#include "core/system/read_only_file.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "core/exceptions.h"
#include "win32/system/handle_owners.h"

namespace gs {
namespace {

[[noreturn]] void RaiseLastError() { throw EInOutError(static_cast<int>(GetLastError())); }

HANDLE Win32Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, wcslen(prefix), prefix) == 0;
}

// The absolute form of a path, as the system would resolve it.
std::wstring FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(),
                                          nullptr);  // no file part wanted
    if (length == 0) return path;  // let the open report what is wrong
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);  // length counts the terminating NUL here
  }
}

// The name to hand to CreateFileW. Names of MAX_PATH characters or more only
// open in the extended-length form "\\?\C:\..." or "\\?\UNC\server\...",
// which the system takes literally, so it is built from the resolved full path.
std::wstring OpenableName(const std::wstring& path) {
  if (StartsWith(path, L"\\\\?\\")) return path;
  const std::wstring full = FullPath(path);
  if (full.size() < MAX_PATH || StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) {
    return path;
  }
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

int64_t FileTimeOf(const LARGE_INTEGER& time) { return time.QuadPart; }

// The program runs from Windows 7 on, whose headers here lack the 128-bit
// file ID of Windows 8 and later; Windows 7 refuses the class, and the
// 64-bit index stands in.
constexpr auto kFileIdInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);
struct TFileIdInfo {
  ULONGLONG VolumeSerialNumber;
  BYTE Identifier[16];
};

// The volume's serial number and the file's 128-bit ID; on a system or file
// system without them, the 32-bit serial and the 64-bit index.
void TakeIdentity(HANDLE file, TFileStamp& stamp) {
  TFileIdInfo id;
  if (GetFileInformationByHandleEx(file, kFileIdInfo, &id, sizeof id)) {
    stamp.volume_serial = id.VolumeSerialNumber;
    std::copy(std::begin(id.Identifier), std::end(id.Identifier), stamp.file_id.begin());
    return;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) RaiseLastError();
  stamp.volume_serial = info.dwVolumeSerialNumber;
  const uint64_t index = uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
  for (size_t i = 0; i < sizeof index; ++i) stamp.file_id[i] = static_cast<uint8_t>(index >> (8 * i));
}

// The root of the volume the open file lies on, as C:\ or \\server\share\.
std::wstring VolumeRootOf(HANDLE file) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(length + 1);
  }
  std::wstring root(name.size() + 1, L'\0');
  if (!GetVolumePathNameW(name.c_str(), root.data(), static_cast<DWORD>(root.size()))) return {};
  root.resize(wcslen(root.c_str()));
  return root;
}

bool IsFatFileSystem(const wchar_t* name) {
  return _wcsicmp(name, L"FAT") == 0 || _wcsicmp(name, L"FAT32") == 0 || _wcsicmp(name, L"exFAT") == 0 ||
         _wcsicmp(name, L"vfat") == 0 || _wcsicmp(name, L"msdos") == 0;
}

bool IsFixedDrive(HANDLE file) {
  const std::wstring root = VolumeRootOf(file);
  if (root.empty()) return false;
  const UINT type = GetDriveTypeW(root.c_str());
  return type == DRIVE_FIXED || type == DRIVE_RAMDISK;
}

// FAT and exFAT keep local times of 2 s and no file IDs of their own; a
// removable or network drive may change while nobody here sees it. The
// drive's type takes several calls, so it is asked once per volume (by its
// serial number and file system) for the program's life.
bool VolumeKeepsStamps(HANDLE file) {
  wchar_t file_system[MAX_PATH + 1] = {};
  DWORD serial = 0;
  if (!GetVolumeInformationByHandleW(file, nullptr, 0, &serial, nullptr, nullptr, file_system, MAX_PATH + 1)) {
    return false;
  }
  if (IsFatFileSystem(file_system)) return false;
  static std::mutex mutex;
  static std::map<std::pair<DWORD, std::wstring>, bool> fixed_drives;
  const std::pair<DWORD, std::wstring> volume{serial, file_system};
  {
    std::lock_guard lock(mutex);
    if (const auto known = fixed_drives.find(volume); known != fixed_drives.end()) return known->second;
  }
  const bool fixed = IsFixedDrive(file);
  std::lock_guard lock(mutex);
  fixed_drives[volume] = fixed;
  return fixed;
}

TFileStamp StampOf(HANDLE file) {
  TFileStamp stamp;
  TakeIdentity(file, stamp);
  FILE_BASIC_INFO times;
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times)) RaiseLastError();
  stamp.last_write_time = FileTimeOf(times.LastWriteTime);
  stamp.change_time = FileTimeOf(times.ChangeTime);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) RaiseLastError();
  stamp.size = static_cast<uint64_t>(size.QuadPart);
  stamp.volume_keeps_stamps = VolumeKeepsStamps(file);
  return stamp;
}

}  // namespace

TReadOnlyFile::TReadOnlyFile(const std::filesystem::path& path, TOthersMay others) {
  const std::wstring& name = path.native();
  if (name.find(L'\0') != std::wstring::npos) throw EInOutError(ERROR_INVALID_NAME);
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder fails to open (access denied).
  const DWORD sharing =
      others == TOthersMay::OnlyRead ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file = CreateFileW(OpenableName(name).c_str(), GENERIC_READ, sharing,
                            nullptr,  // default security, handle not inherited
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                            nullptr);  // no template file
  if (file == INVALID_HANDLE_VALUE) RaiseLastError();
  handle_ = reinterpret_cast<intptr_t>(file);
}

TReadOnlyFile::~TReadOnlyFile() {
  if (handle_ != kClosed) CloseHandle(Win32Handle(handle_));
}

uint64_t TReadOnlyFile::Size() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Win32Handle(handle_), &size)) RaiseLastError();
  return static_cast<uint64_t>(size.QuadPart);
}

void TReadOnlyFile::Read(void* buffer, size_t count) {
  // One request at most asks for this much, well inside a DWORD.
  constexpr size_t kLargestRequest = size_t{1} << 30;
  auto* next = static_cast<char*>(buffer);
  while (count > 0) {
    const DWORD wanted = static_cast<DWORD>(std::min(count, kLargestRequest));
    DWORD got = 0;
    if (!ReadFile(Win32Handle(handle_), next, wanted, &got, nullptr)) RaiseLastError();
    if (got == 0) throw EInOutError(kReadPastEndError);
    next += got;
    count -= got;
  }
}

TFileStamp TReadOnlyFile::Stamp() { return StampOf(Win32Handle(handle_)); }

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
  try {
    return StampOf(file.Get());
  } catch (const EInOutError&) {
    return std::nullopt;
  }
}

void TReadOnlyFile::Close() {
  if (handle_ == kClosed) return;
  HANDLE file = Win32Handle(handle_);
  handle_ = kClosed;
  if (!CloseHandle(file)) RaiseLastError();
}

int64_t FileTimeNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return static_cast<int64_t>(uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime);
}

}  // namespace gs
