/*
 * ASCII-only case and number helpers, hexadecimal and decimal conversions, a Shift-JIS
 * well-formedness walk and a wide-to-UTF-8 encoder. Each works byte by byte or character by
 * character without locale tables, so its results do not depend on the system's code page.
 */
#include "core/text.h"

namespace gs {

bool IsWellFormedShiftJis(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (IsShiftJisLeadByte(byte)) {
      if (i + 1 == bytes.size() || !IsShiftJisTrailByte(static_cast<unsigned char>(bytes[i + 1]))) return false;
      // The trail byte is consumed together with its lead byte, so a trail byte that is also
      // ASCII, such as 0x5C, is never judged on its own.
      ++i;
    } else if (byte == 0x80 || byte == 0xA0 || byte >= 0xFD) {
      return false;
    }
  }
  return true;
}

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperAscii(c);
  return upper;
}

std::wstring UpperCase(std::wstring_view text) {
  std::wstring upper(text);
  for (wchar_t& c : upper) c = UpperAscii(c);
  return upper;
}

bool EqualsIgnoringAsciiCase(std::string_view one, std::string_view other) {
  if (one.size() != other.size()) return false;
  for (size_t i = 0; i < one.size(); ++i) {
    if (LowerAscii(one[i]) != LowerAscii(other[i])) return false;
  }
  return true;
}

std::optional<uint64_t> DecimalValue(std::string_view digits, uint64_t limit) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    if (!IsAsciiDigit(c)) return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Rejects before multiplying, so value*10+digit never passes limit and never wraps. With limit
    // 255, "256" stops at value 25 and digit 6 because 25 > (255-6)/10 = 24, while "255" passes
    // because 25 ≤ 25.
    if (digit > limit || value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<uint64_t> DecimalNumber(std::string_view digits) {
  // Twenty digits could exceed 64 bits, so the length alone caps the value; a 20-digit text with
  // leading zeros is refused as well.
  if (digits.size() > 19) return std::nullopt;
  return DecimalValue(digits, UINT64_MAX);
}

std::wstring DecimalText(int64_t value) { return std::to_wstring(value); }

std::string HexText(const uint8_t* bytes, size_t size) {
  std::string text;
  text.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    // Byte 0xAB gives "ab": the upper-case digit is lowered.
    text.push_back(LowerAscii(UpperHexDigit(bytes[i] >> 4)));
    text.push_back(LowerAscii(UpperHexDigit(bytes[i] & 15)));
  }
  return text;
}

std::optional<std::vector<uint8_t>> BytesOfHexText(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigitValue(text[i]);
    const int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // "0aFF" gives the bytes 0x0A and 0xFF.
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return bytes;
}

std::wstring Latin1ToWide(std::string_view bytes) {
  std::wstring wide;
  wide.reserve(bytes.size());
  for (unsigned char byte : bytes) wide.push_back(static_cast<wchar_t>(byte));
  return wide;
}

std::string WideToUtf8(std::wstring_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t code = static_cast<uint32_t>(text[i]);
    // Windows' wchar_t holds UTF-16: join surrogate pairs.
    if (sizeof(wchar_t) == 2 && code >= 0xD800 && code < 0xDC00 && i + 1 < text.size()) {
      uint32_t low = static_cast<uint32_t>(text[i + 1]);
      if (low >= 0xDC00 && low < 0xE000) {
        // The pair D83D, DE00 joins to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is written
        // below as four bytes.
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      // U+00E9 becomes 0xC3 0xA9: the top five bits, then the low six.
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

}  // namespace gs
