/*
 * Small helpers for reading the lines of update information.
 */
#include "update_info/line_text.h"

namespace gs {

namespace {

// All controls and the space; bytes of 128 and above are kept, so multibyte text is left intact.
bool IsControlOrBlank(char byte) { return static_cast<unsigned char>(byte) <= 32; }

}  // namespace

std::string Trim(std::string_view text) {
  size_t first = 0;
  size_t end = text.size();
  while (first < end && IsControlOrBlank(text[first])) ++first;
  while (end > first && IsControlOrBlank(text[end - 1])) --end;
  // A line that is all blanks gives an empty string.
  return std::string(text.substr(first, end - first));
}

void SplitAtFirst(std::string_view text, char separator, std::string& head, std::string& tail) {
  // Built aside first: text may view head or tail.
  const size_t at = text.find(separator);
  std::string new_head(text.substr(0, at));
  // With no separator, head gets the whole text and tail is empty.
  std::string new_tail = at == std::string_view::npos ? std::string() : std::string(text.substr(at + 1));
  head = std::move(new_head);
  tail = std::move(new_tail);
}

}  // namespace gs
