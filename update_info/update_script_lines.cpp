#include "update_info/update_script_lines.h"

#include "core/text.h"

namespace gs {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

// The text as far as the first NUL byte.
std::string_view TextBeforeNul(std::string_view bytes) {
  return bytes.substr(0, bytes.find('\0'));
}

// Splits at every line break; the piece after the last break is always given,
// empty or not.
std::vector<std::string> SplitAtLineBreaks(std::string_view text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char byte = text[i];
    if (byte == kCr || byte == kLf) {
      pieces.emplace_back(text.substr(start, i - start));
      ++i;
      if (byte == kCr && i < text.size() && text[i] == kLf) ++i;
      start = i;
    } else {
      i += ShiftJisCharacterSize(text, i);
    }
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

}  // namespace

std::vector<std::string> UpdateScriptLines(std::string_view file_bytes) {
  std::vector<std::string> lines = SplitAtLineBreaks(TextBeforeNul(file_bytes));
  if (lines.back().empty()) lines.pop_back();
  for (std::string& line : lines) {
    if (line.size() > kMaxScriptLineBytes) line.resize(kMaxScriptLineBytes);
  }
  return lines;
}

}  // namespace gs
