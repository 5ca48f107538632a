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

// True for a byte that may follow a lead byte as the second byte of a
// Shift-JIS double-byte character.
constexpr bool IsShiftJisTrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// True when every byte stands for a character of Shift-JIS: ASCII, a
// half-width katakana (A1 to DF), or a lead byte followed by a trail byte.
// A lead byte without its trail byte, and the bytes 80, A0 and FD to FF,
// are not.
bool IsWellFormedShiftJis(std::string_view bytes);

// Decimal text of a number, with "-" in front when it is negative.
std::wstring DecimalText(int64_t value);

// Bytes taken as Latin-1, one wide character each: for ASCII protocol texts.
std::wstring Latin1ToWide(std::string_view bytes);

// UTF-8 form of a wide text, for diagnostics.
std::string WideToUtf8(std::wstring_view text);

}  // namespace gs
