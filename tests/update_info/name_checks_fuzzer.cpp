// libFuzzer target for the checks of names from the update information file.
//
// The rule it checks: a name the program accepts, joined to the work folder
// "C:\work\" and resolved the way Windows resolves a path, names a file in
// the work folder or below it, never the folder above it, another drive, a
// stream of a file or a device. For a download name it must also be a file
// directly in the work folder.
//
// The input is taken as the bytes of a start line's file name field and as
// the path of a download URL. The program's side runs as the program does:
// the bytes must be well-formed Shift-JIS, are then converted to the wide
// name, and the checks run on that. The conversion here is a stand-in for
// code page 932 that keeps what the checks depend on: ASCII stays itself,
// half-width katakana become U+FF61 and on, and every double-byte character
// becomes a character outside ASCII, as each of them does in code page 932.
//
// The resolver below is written apart from the program's checks, from how
// Windows reads a path; where Windows' reading is unsure it takes the unsafe
// side, so that it can only find more escapes, never fewer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "update_info/local_names.h"

namespace {

std::optional<std::wstring> StandInConversion(std::string_view bytes) {
  if (!gs::IsWellFormedShiftJis(bytes)) return std::nullopt;
  std::wstring wide;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (gs::IsShiftJisLeadByte(byte)) {
      const auto trail = static_cast<unsigned char>(bytes[++i]);
      wide.push_back(static_cast<wchar_t>(0x4E00 + ((byte << 8) | trail) % 0x5000));
    } else if (byte >= 0xA1 && byte <= 0xDF) {
      wide.push_back(static_cast<wchar_t>(0xFF61 + (byte - 0xA1)));
    } else {
      wide.push_back(static_cast<wchar_t>(byte));
    }
  }
  return wide;
}

std::wstring Upper(std::wstring_view text) {
  std::wstring upper;
  for (wchar_t c : text) upper.push_back(c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c);
  return upper;
}

// Windows opens a device for a last component whose part before the first
// dot or colon, blanks dropped at its end, is a device's name.
bool OpensADevice(std::wstring_view component) {
  std::wstring_view base = component.substr(0, component.find_first_of(L".:"));
  while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
  const std::wstring name = Upper(base);
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* device : kDevices) {
    if (name == device) return true;
  }
  if (name.size() != 4) return false;
  const std::wstring_view kind = std::wstring_view(name).substr(0, 3);
  const wchar_t digit = name[3];
  const bool numbered = (digit >= L'1' && digit <= L'9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
  return (kind == L"COM" || kind == L"LPT") && numbered;
}

struct Resolved {
  bool escapes = false;    // above the work folder, on another drive, a stream or a device
  long depth = 0;          // components below the work folder, the last one included
  bool names_file = true;  // false when it ends at a folder
};

// Windows may drop the trailing dots and blanks of a component, so one of
// dots and blanks alone may end up as "", "." or "..": with two dots or more
// it is taken to climb (the unsure, unsafe side), with fewer to stay.
bool MayClimb(std::wstring_view component) {
  if (component.find_first_not_of(L". ") != std::wstring_view::npos) return false;
  size_t dots = 0;
  for (wchar_t c : component) dots += c == L'.';
  return dots >= 2;
}

bool Stays(std::wstring_view component) {
  return component.find_first_not_of(L". ") == std::wstring_view::npos && !MayClimb(component);
}

// "C:\work\" + name, resolved: separators "\" and "/", runs of them as one.
Resolved Resolve(std::wstring_view name) {
  Resolved result;
  if (name.find_first_of(std::wstring_view(L":\0", 2)) != std::wstring_view::npos) {
    result.escapes = true;  // a drive, a stream, or a name cut short
    return result;
  }
  if (!name.empty() && (name.front() == L'\\' || name.front() == L'/')) {
    result.escapes = true;  // the root, a UNC or device path if not appended
    return result;
  }
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] != L'\\' && name[i] != L'/') continue;
    const std::wstring_view component = name.substr(start, i - start);
    const bool last = i == name.size();
    start = i + 1;
    if (Stays(component)) {
      result.names_file = !last && result.names_file;
    } else if (MayClimb(component)) {
      if (--result.depth < 0) result.escapes = true;
      result.names_file = !last && result.names_file;
    } else {
      if (last && OpensADevice(component)) result.escapes = true;
      ++result.depth;
    }
  }
  return result;
}

[[noreturn]] void Fail(const char* what, std::string_view input) {
  std::fprintf(stderr, "%s:", what);
  for (unsigned char byte : input) std::fprintf(stderr, " %02X", byte);
  std::fprintf(stderr, "\n");
  std::abort();
}

void CheckStartName(std::string_view field) {
  const auto wide = StandInConversion(field);
  if (!wide) return;  // refused by the program
  if (!gs::StaysInsideWorkFolder(*wide) || gs::IsDeviceName(gs::LastSegment(*wide))) return;
  if (Resolve(*wide).escapes) Fail("accepted start name leaves the work folder", field);
}

void CheckDownloadName(std::string_view url) {
  const auto wide = StandInConversion(gs::UrlToFileName(url));
  if (!wide || gs::IsReservedFileName(*wide)) return;  // refused by the program
  const Resolved resolved = Resolve(*wide);
  if (resolved.escapes || !resolved.names_file || resolved.depth != 1) {
    Fail("accepted download name is no file of the work folder", url);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckStartName(input);
  CheckDownloadName(input);
  return 0;
}
