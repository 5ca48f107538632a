// Byte and text helpers shared by every layer: ASCII letter case and digits,
// hexadecimal and decimal texts, Shift-JIS bytes, wide and UTF-8 texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gs {

// --- ASCII letters and digits; every other byte or character stays as it is.

constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr wchar_t UpperAscii(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; }
// The text with A to Z turned into a to z.
std::string LowerCase(std::string_view text);
// The text with a to z turned into A to Z. Byte by byte: the second byte of
// a Shift-JIS character may be an ASCII letter and change too, so use these on
// words that are compared with ASCII words only (command words, schemes, host
// names).
std::string UpperCase(std::string_view text);
std::wstring UpperCase(std::wstring_view text);
// Equal but for the letter case of A to Z.
bool EqualsIgnoringAsciiCase(std::string_view one, std::string_view other);

// --- Numbers.

// The value of decimal digits: nullopt for an empty text, any byte but 0 to
// 9, or a value above limit.
std::optional<uint64_t> DecimalValue(std::string_view digits, uint64_t limit);
// A decimal number of 1 to 19 digits that fits in 64 bits; nullopt otherwise.
std::optional<uint64_t> DecimalNumber(std::string_view digits);
// Decimal text of a number, with "-" in front when it is negative.
std::wstring DecimalText(int64_t value);
// The value of a hexadecimal digit of either letter case; -1 for any other byte.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// The upper-case hexadecimal digit of value (0 to 15).
constexpr char UpperHexDigit(unsigned value) { return "0123456789ABCDEF"[value & 0xF]; }
// Two lowercase digits per byte, as sha256sum prints digests.
std::string HexText(const uint8_t* bytes, size_t size);
// The bytes of a text of hexadecimal digit pairs, either letter case; nullopt
// for an odd length or any other character.
std::optional<std::vector<uint8_t>> BytesOfHexText(std::string_view text);

// --- Shift-JIS (code page 932) bytes.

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
// How many bytes the character at bytes[at] takes when the text is read
// character by character: 2 for a lead byte with a byte after it, else 1.
constexpr size_t ShiftJisCharacterSize(std::string_view bytes, size_t at) {
  return IsShiftJisLeadByte(static_cast<unsigned char>(bytes[at])) && at + 1 < bytes.size() ? 2 : 1;
}

// --- Wide and UTF-8 texts.

// Bytes taken as Latin-1, one wide character each: for ASCII protocol texts.
std::wstring Latin1ToWide(std::string_view bytes);

// UTF-8 form of a wide text, for diagnostics.
std::string WideToUtf8(std::wstring_view text);

}  // namespace gs
