#include <iconv.h>

#include <vector>

#include "core/system/shift_jis_text.h"

namespace gs {

std::optional<std::string> ShiftJisOfUtf8(std::string_view utf8) {
  iconv_t converter = iconv_open("CP932", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::vector<char> input(utf8.begin(), utf8.end());
  std::string output(utf8.size() * 2 + 16, '\0');
  char* in = input.data();
  size_t in_left = input.size();
  char* out = output.data();
  size_t out_left = output.size();
  const size_t result = iconv(converter, &in, &in_left, &out, &out_left);
  iconv_close(converter);
  // Any conversion that was not exact (an invalid or unmappable character)
  // is refused, so that the file says exactly what the publisher wrote.
  if (result != 0 || in_left != 0) return std::nullopt;
  output.resize(output.size() - out_left);
  return output;
}

}  // namespace gs
