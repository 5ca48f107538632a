/*
 * Maps the URL of a download line to the file a web server would answer with. RequestedPath gives
 * the path as it is sent. PercentDecoded undoes the percent escapes. ServedPath splits the result
 * at slashes and names each segment below a root through ServedFileName.
 */
#include "tools/publish_upinfo/served_names.h"

#include <algorithm>
#include <optional>

#include "core/system/shift_jis_text.h"
#include "core/text.h"
#include "httpcli/request.h"
#include "httpcli/url_parts.h"
#include "tools/publish_upinfo/update_information_writer.h"

namespace gs {

std::string RequestedPath(std::string_view url) { return RequestTarget(SplitUrl(url).path); }

std::string PercentDecoded(std::string_view path) {
  std::string bytes;
  for (size_t i = 0; i < path.size(); ++i) {
    // A "%" needs two hex digits after it: "%41" becomes "A", while "%zz" or a trailing "%4" is
    // kept byte for byte.
    if (path[i] == '%' && i + 2 < path.size() && HexDigitValue(path[i + 1]) >= 0 && HexDigitValue(path[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(HexDigitValue(path[i + 1]) * 16 + HexDigitValue(path[i + 2])));
      i += 2;
    } else {
      bytes.push_back(path[i]);
    }
  }
  return bytes;
}

std::filesystem::path ServedFileName(std::string_view shift_jis_segment) {
  // Where names are bytes, the segment is used untouched, without any Shift-JIS check.
  if constexpr (FileNamesAreBytes()) {
    return std::filesystem::path(std::string(shift_jis_segment));
  } else {
    const std::optional<std::wstring> characters = DecodeShiftJisName(shift_jis_segment);
    if (!characters) {
      throw EPublication("name that is no Shift-JIS: " + WideToUtf8(DecodeShiftJis(shift_jis_segment)));
    }
    return std::filesystem::path(*characters);
  }
}

std::filesystem::path ServedPath(const std::filesystem::path& root, std::string_view decoded_path) {
  std::filesystem::path path = root;
  size_t start = 0;
  // The "<=" lets the text after the last slash be taken. For "a//b": "a", then an empty segment
  // skipped, then "b" up to the end, and start 5 stops the loop.
  while (start <= decoded_path.size()) {
    const size_t end = std::min(decoded_path.find('/', start), decoded_path.size());
    if (end > start) path /= ServedFileName(decoded_path.substr(start, end - start));
    start = end + 1;
  }
  return path;
}

bool IsAsciiName(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace gs
