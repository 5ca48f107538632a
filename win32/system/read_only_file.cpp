// Read-only files through the wide-character Win32 API.
#include "core/system/read_only_file.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "core/exceptions.h"
#include "win32/system/long_paths.h"
#include "win32/system/open_file_stamp.h"

namespace gs {
namespace {

// Turns the last Win32 error into EInOutError, so it must be called right after the failing call.
[[noreturn]] void RaiseLastError() { throw EInOutError(static_cast<int>(GetLastError())); }

// handle_ keeps the HANDLE as an integer, and this casts it back.
HANDLE Win32Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

TReadOnlyFile::TReadOnlyFile(const std::filesystem::path& path, TOthersMay others) {
  const std::wstring& name = path.native();
  // A NUL inside the name would cut it short at the system call, so such a path is refused as an
  // invalid name.
  if (name.find(L'\0') != std::wstring::npos) throw EInOutError(ERROR_INVALID_NAME);
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder fails to open (access denied).
  const DWORD sharing =
      others == TOthersMay::OnlyRead ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // OnlyRead lets others only read meanwhile; otherwise they may also write or delete. The
  // sequential-scan flag tells the cache to read ahead.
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
    // Each ReadFile asks for at most 1 GiB, so 3 GiB takes three or more requests, and a short
    // read is simply continued.
    const DWORD wanted = static_cast<DWORD>(std::min(count, kLargestRequest));
    DWORD got = 0;
    if (!ReadFile(Win32Handle(handle_), next, wanted, &got, nullptr)) RaiseLastError();
    // Zero bytes without an error means the file ended before count bytes were read.
    if (got == 0) throw EInOutError(kReadPastEndError);
    next += got;
    count -= got;
  }
}

void TReadOnlyFile::Seek(uint64_t offset) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(Win32Handle(handle_), at, nullptr, FILE_BEGIN)) RaiseLastError();
}

std::optional<TFileStamp> TReadOnlyFile::Stamp(const std::filesystem::path& path) {
  return StampOfOpenFile(Win32Handle(handle_), path.native());
}

void TReadOnlyFile::Close() {
  if (handle_ == kClosed) return;
  HANDLE file = Win32Handle(handle_);
  // handle_ is marked closed before CloseHandle, so a failing close raises once and the destructor
  // never closes the handle again.
  handle_ = kClosed;
  if (!CloseHandle(file)) RaiseLastError();
}

}  // namespace gs
