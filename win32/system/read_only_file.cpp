// Read-only files through the wide-character Win32 API.
#include "core/system/read_only_file.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "core/exceptions.h"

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

}  // namespace

TReadOnlyFile::TReadOnlyFile(const std::filesystem::path& path) {
  const std::wstring& name = path.native();
  if (name.find(L'\0') != std::wstring::npos) throw EInOutError(ERROR_INVALID_NAME);
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder fails to open (access denied).
  HANDLE file = CreateFileW(OpenableName(name).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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

void TReadOnlyFile::Close() {
  if (handle_ == kClosed) return;
  HANDLE file = Win32Handle(handle_);
  handle_ = kClosed;
  if (!CloseHandle(file)) RaiseLastError();
}

}  // namespace gs
