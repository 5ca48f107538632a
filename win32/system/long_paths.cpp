#include "win32/system/long_paths.h"

#include <windows.h>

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

std::wstring OpenableName(const std::wstring& path) {
  if (StartsWith(path, L"\\\\?\\")) return path;
  const std::wstring full = FullPath(path);
  if (full.size() < MAX_PATH || StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) {
    return path;
  }
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace gs
