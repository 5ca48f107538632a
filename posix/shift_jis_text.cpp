#include "core/system/shift_jis_text.h"

#include <iconv.h>

#include <vector>

#include "core/text.h"

namespace gs {
namespace {

// Shown for a byte that is no character, as Windows shows it.
constexpr wchar_t kNoCharacter = L'\u30FB';

// One iconv conversion, exact or nothing: an invalid or unmappable character
// gives nullopt, so that nothing is ever read otherwise than it was written.
template <typename Output>
std::optional<Output> Convert(const char* to, const char* from, std::string_view input) {
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::vector<char> in_bytes(input.begin(), input.end());
  std::vector<char> out_bytes(input.size() * 4 + 16);
  char* in = in_bytes.data();
  size_t in_left = in_bytes.size();
  char* out = out_bytes.data();
  size_t out_left = out_bytes.size();
  const size_t result = iconv(converter, &in, &in_left, &out, &out_left);
  iconv_close(converter);
  if (result != 0 || in_left != 0) return std::nullopt;
  const size_t size = out_bytes.size() - out_left;
  Output output(size / sizeof(typename Output::value_type), typename Output::value_type{});
  std::copy(out_bytes.data(), out_bytes.data() + size, reinterpret_cast<char*>(output.data()));
  return output;
}

std::optional<std::wstring> WideOfShiftJis(std::string_view bytes) {
  return Convert<std::wstring>("WCHAR_T", "CP932", bytes);
}

}  // namespace

std::wstring DecodeShiftJis(std::string_view bytes) {
  std::wstring text;
  for (size_t at = 0; at < bytes.size();) {
    const size_t size = ShiftJisCharacterSize(bytes, at);
    const std::optional<std::wstring> character = WideOfShiftJis(bytes.substr(at, size));
    text += character && !character->empty() ? *character : std::wstring(1, kNoCharacter);
    at += size;
  }
  return text;
}

std::optional<std::wstring> DecodeShiftJisName(std::string_view bytes) {
  if (!IsWellFormedShiftJis(bytes)) return std::nullopt;
  return WideOfShiftJis(bytes);
}

std::optional<std::string> ShiftJisOfUtf8(std::string_view utf8) {
  return Convert<std::string>("CP932", "UTF-8", utf8);
}

}  // namespace gs
