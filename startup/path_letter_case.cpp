#include "startup/path_letter_case.h"

namespace gs {
namespace {

constexpr bool Within(wchar_t c, wchar_t first, wchar_t last) { return c >= first && c <= last; }
constexpr wchar_t Shifted(wchar_t c, int by) { return static_cast<wchar_t>(static_cast<int>(c) - by); }

// Latin Extended-A keeps each pair side by side, upper case first, in runs
// that start on an even or an odd code. The dotted and dotless i (0130,
// 0131) and the long s (017F) have no partner of their own and stay.
wchar_t UpperLatinExtendedA(wchar_t c) {
  const bool odd = (c & 1) != 0;
  if (Within(c, 0x0100, 0x012F) || Within(c, 0x0132, 0x0137) || Within(c, 0x014A, 0x0177)) {
    return odd ? Shifted(c, 1) : c;
  }
  if (Within(c, 0x0139, 0x0148) || Within(c, 0x0179, 0x017E)) return odd ? c : Shifted(c, 1);
  return c;
}

// The final sigma (03C2) is a letter of its own to the file systems.
wchar_t UpperGreek(wchar_t c) {
  if (Within(c, 0x03B1, 0x03CB) && c != 0x03C2) return Shifted(c, 0x20);
  if (c == 0x03AC) return 0x0386;
  if (Within(c, 0x03AD, 0x03AF)) return Shifted(c, 0x25);
  if (c == 0x03CC) return 0x038C;
  if (Within(c, 0x03CD, 0x03CE)) return Shifted(c, 0x3F);
  return c;
}

wchar_t UpperCyrillic(wchar_t c) {
  if (Within(c, 0x0430, 0x044F)) return Shifted(c, 0x20);
  if (Within(c, 0x0450, 0x045F)) return Shifted(c, 0x50);
  return c;
}

}  // namespace

wchar_t UpperCaseLetterOfPath(wchar_t c) {
  if (Within(c, L'a', L'z')) return Shifted(c, 0x20);
  if (c < 0x00E0) return c;
  if (Within(c, 0x00E0, 0x00FE)) return c == 0x00F7 ? c : Shifted(c, 0x20);  // 00F7 is the division sign
  if (c == 0x00FF) return 0x0178;
  if (Within(c, 0x0100, 0x017F)) return UpperLatinExtendedA(c);
  if (Within(c, 0x0386, 0x03CE)) return UpperGreek(c);
  if (Within(c, 0x0400, 0x045F)) return UpperCyrillic(c);
  if (Within(c, 0xFF41, 0xFF5A)) return Shifted(c, 0x20);  // full-width ａ to ｚ
  return c;
}

std::wstring UpperCasePath(std::wstring_view path) {
  std::wstring upper(path);
  for (wchar_t& c : upper) c = UpperCaseLetterOfPath(c);
  return upper;
}

}  // namespace gs
