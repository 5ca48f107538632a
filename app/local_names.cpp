#include "app/local_names.h"

#include <vector>

#include "core/text.h"

namespace gs {
namespace {

bool IsSeparator(char byte) { return byte == '\\' || byte == '/'; }

// Path segments, split at "\" and "/" outside double-byte characters.
std::vector<std::string_view> Segments(std::string_view path) {
  std::vector<std::string_view> segments;
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsShiftJisLeadByte(static_cast<unsigned char>(path[i]))) {
      ++i;  // the trail byte belongs to the character
    } else if (IsSeparator(path[i])) {
      segments.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  segments.push_back(path.substr(start < path.size() ? start : path.size()));
  return segments;
}

char Upper(char byte) { return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte; }

// Windows drops trailing dots and blanks of a segment: "..", ".. " and "..."
// all climb to the parent.
bool ClimbsUp(std::string_view segment) {
  size_t dots = 0;
  for (char byte : segment) {
    if (byte == '.') ++dots;
    else if (byte != ' ') return false;
  }
  return dots >= 2;
}

}  // namespace

std::string UrlToFileName(std::string_view url) {
  std::string path(url);
  for (char& byte : path) {
    if (byte == '/') byte = '\\';
  }
  size_t name_start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsShiftJisLeadByte(static_cast<unsigned char>(path[i]))) {
      ++i;
    } else if (path[i] == '\\' || path[i] == ':') {
      name_start = i + 1;
    }
  }
  return path.substr(name_start < path.size() ? name_start : path.size());
}

bool IsReservedFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return true;
  // The device is named by what stands before the first dot, blanks trimmed.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string upper;
  for (char byte : base) upper.push_back(Upper(byte));
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  if (upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0)) {
    return upper[3] >= '1' && upper[3] <= '9';
  }
  return false;
}

bool StaysInsideWorkFolder(std::string_view file_name) {
  if (!file_name.empty() && IsSeparator(file_name.front())) return false;  // root, UNC, \\?\ or \\.\ path
  for (size_t i = 0; i < file_name.size(); ++i) {
    if (IsShiftJisLeadByte(static_cast<unsigned char>(file_name[i]))) ++i;
    else if (file_name[i] == ':') return false;  // drive letter or stream name
  }
  for (std::string_view segment : Segments(file_name)) {
    if (ClimbsUp(segment)) return false;
  }
  return true;
}

}  // namespace gs
