#include "update_info/local_names.h"

#include <algorithm>
#include <vector>

#include "core/text.h"

namespace gs {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }


std::vector<std::wstring_view> Segments(std::wstring_view path) {
  std::vector<std::wstring_view> segments;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      segments.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return segments;
}

// Windows drops trailing dots and blanks of a segment: "..", ".. " and "..."
// all climb to the parent.
bool ClimbsUp(std::wstring_view segment) {
  size_t dots = 0;
  for (wchar_t c : segment) {
    if (c == L'.') ++dots;
    else if (c != L' ') return false;
  }
  return dots >= 2;
}

bool OnlyDotsAndBlanks(std::wstring_view name) {
  return name.find_first_not_of(L". ") == std::wstring_view::npos;
}

bool IsDeviceDigit(wchar_t c) { return (c >= L'1' && c <= L'9') || c == L'\u00B9' || c == L'\u00B2' || c == L'\u00B3'; }

}  // namespace

std::string UrlToFileName(std::string_view url) {
  std::string path(url);
  for (char& byte : path) {
    if (byte == '/') byte = '\\';
  }
  size_t name_start = 0;
  for (size_t i = 0; i < path.size(); i += ShiftJisCharacterSize(path, i)) {
    if (path[i] == '\\' || path[i] == ':') name_start = i + 1;
  }
  return path.substr(name_start < path.size() ? name_start : path.size());
}

std::wstring_view LastSegment(std::wstring_view name) {
  const size_t last = name.find_last_of(L"\\/");
  return last == std::wstring_view::npos ? name : name.substr(last + 1);
}

bool IsDeviceName(std::wstring_view name) {
  // The device is named by what stands before the first dot, blanks trimmed.
  std::wstring_view base = name.substr(0, std::min(name.find(L'.'), name.size()));
  while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
  const std::wstring upper = UpperCase(base);
  if (upper == L"CON" || upper == L"PRN" || upper == L"AUX" || upper == L"NUL" || upper == L"CONIN$" ||
      upper == L"CONOUT$") {
    return true;
  }
  return upper.size() == 4 && (upper.starts_with(L"COM") || upper.starts_with(L"LPT")) && IsDeviceDigit(upper[3]);
}

bool IsReservedFileName(std::wstring_view name) {
  // A NUL would cut the name short in the file call.
  return OnlyDotsAndBlanks(name) || name.find(L'\0') != std::wstring_view::npos || IsDeviceName(name);
}

bool StaysInsideWorkFolder(std::wstring_view file_name) {
  if (!file_name.empty() && IsSeparator(file_name.front())) return false;  // root, UNC, \\?\ or \\.\ path
  // A drive letter or a stream name; a NUL would cut the name short.
  if (file_name.find_first_of(std::wstring_view(L":\0", 2)) != std::wstring_view::npos) return false;
  for (std::wstring_view segment : Segments(file_name)) {
    if (ClimbsUp(segment)) return false;
  }
  return true;
}

}  // namespace gs
