// Byte and text helpers shared by the portable code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gs {

// True for a byte that starts a double-byte character of Shift-JIS (code page
// 932); the byte after it belongs to the same character.
constexpr bool IsShiftJisLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Decimal text of a number, with "-" in front when it is negative.
std::wstring DecimalText(int64_t value);

// Bytes taken as Latin-1, one wide character each: for ASCII protocol texts.
std::wstring Latin1ToWide(std::string_view bytes);

// UTF-8 form of a wide text, for diagnostics.
std::string WideToUtf8(std::wstring_view text);

}  // namespace gs
