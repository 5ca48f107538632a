/*
 * Resolves paths with Win32 calls that fill a buffer, which is grown to the length the call asks
 * and tried again when too small. Each result falls back to a plainer one: StoredPath to
 * LongFullPath, LongFullPath to FullPath, and FullPath to the path as given.
 */
#include "win32/system/long_paths.h"

#include <windows.h>

#include "win32/system/handle_owners.h"

namespace gs {
namespace {

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, wcslen(prefix), prefix) == 0;
}

}  // namespace

std::wstring FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(),
                                          nullptr);  // no file part wanted
    if (length == 0) return path;  // let the open report what is wrong
    // A fitting result returns its length without the NUL, and a short buffer returns the size
    // needed with the NUL. A 300-character buffer is asked for, and the second call then gives
    // 299.
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);  // length counts the terminating NUL here
  }
}

std::wstring LongFullPath(const std::wstring& path) {
  const std::wstring full = FullPath(path);
  const std::wstring name = OpenableName(full);
  // Room for the name and its NUL; the loop grows it when the long names are longer.
  std::wstring long_path(name.size() + 1, L'\0');
  for (;;) {
    const DWORD length = GetLongPathNameW(name.c_str(), long_path.data(), static_cast<DWORD>(long_path.size()));
    if (length == 0) return full;
    if (length < long_path.size()) {
      long_path.resize(length);
      return long_path;
    }
    long_path.resize(length);  // length counts the terminating NUL here
  }
}

std::wstring StoredPath(const std::wstring& path) {
  TKernelHandle item(CreateFileW(OpenableName(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS,  // a folder opens too
                                 nullptr));
  if (!item.Valid()) return LongFullPath(path);
  std::wstring stored(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(item.Get(), stored.data(), static_cast<DWORD>(stored.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return LongFullPath(path);
    if (length < stored.size()) {
      stored.resize(length);
      return stored;
    }
    stored.resize(length);  // length counts the terminating NUL here
  }
}

std::wstring OpenableName(const std::wstring& path) {
  if (StartsWith(path, L"\\\\?\\")) return path;
  const std::wstring full = FullPath(path);
  // Paths that are short, or already extended or device names, are handed back as given, not
  // resolved.
  if (full.size() < MAX_PATH || StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) {
    return path;
  }
  // A share "\\server\x" becomes "\\?\UNC\server\x".
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace gs
