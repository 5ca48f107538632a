#include "core/system/shift_jis_text.h"

#include <iconv.h>

#include <algorithm>
#include <vector>

#include "core/text.h"

namespace gs {
namespace {

// Shown for a byte that is no character, as Windows shows it.
constexpr wchar_t kNoCharacter = L'\u30FB';

// One converter of iconv, closed with its owner.
class TConverter {
 public:
  TConverter(const char* to, const char* from) : converter_(iconv_open(to, from)) {}
  ~TConverter() {
    if (Valid()) iconv_close(converter_);
  }
  TConverter(const TConverter&) = delete;
  TConverter& operator=(const TConverter&) = delete;

  bool Valid() const { return converter_ != reinterpret_cast<iconv_t>(-1); }

  // The input converted, exact or nothing: an invalid or unmappable
  // character gives nullopt, so that nothing is ever read otherwise than it
  // was written.
  template <typename Output>
  std::optional<Output> Convert(std::string_view input) {
    if (!Valid()) return std::nullopt;
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);  // a fresh start
    std::vector<char> in_bytes(input.begin(), input.end());
    std::vector<char> out_bytes(input.size() * 4 + 16);
    char* in = in_bytes.data();
    size_t in_left = in_bytes.size();
    char* out = out_bytes.data();
    size_t out_left = out_bytes.size();
    const size_t result = iconv(converter_, &in, &in_left, &out, &out_left);
    if (result != 0 || in_left != 0) return std::nullopt;
    const size_t size = out_bytes.size() - out_left;
    Output output(size / sizeof(typename Output::value_type), typename Output::value_type{});
    std::copy(out_bytes.data(), out_bytes.data() + size, reinterpret_cast<char*>(output.data()));
    return output;
  }

 private:
  iconv_t converter_;
};

}  // namespace

std::wstring DecodeShiftJis(std::string_view bytes) {
  TConverter converter("WCHAR_T", "CP932");
  std::wstring text;
  for (size_t at = 0; at < bytes.size();) {
    const size_t size = ShiftJisCharacterSize(bytes, at);
    const std::optional<std::wstring> character = converter.Convert<std::wstring>(bytes.substr(at, size));
    // A lead byte and a byte after it that make no character are shown as
    // one such character together, as Windows shows them.
    text += character && !character->empty() ? *character : std::wstring(1, kNoCharacter);
    at += size;
  }
  return text;
}

std::optional<std::wstring> DecodeShiftJisName(std::string_view bytes) {
  if (!IsWellFormedShiftJis(bytes)) return std::nullopt;
  return TConverter("WCHAR_T", "CP932").Convert<std::wstring>(bytes);
}

std::optional<std::string> ShiftJisOfUtf8(std::string_view utf8) {
  return TConverter("CP932", "UTF-8").Convert<std::string>(utf8);
}

}  // namespace gs
