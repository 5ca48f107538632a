// The letter case that Windows' file systems ignore when they compare names:
// a path and the same path in other letters name one file. Portable, so that
// what counts as the same folder is decided (and tested) everywhere alike.
#pragma once

#include <string>
#include <string_view>

namespace gs {

// The upper-case letter of a lower-case one in the alphabets that folder names
// are written in here: ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic and
// the full-width Latin letters of Japanese text. Every other character,
// kana and kanji included, stays as it is.
wchar_t UpperCaseLetterOfPath(wchar_t c);

// The path with each of its letters turned upper-case as above.
std::wstring UpperCasePath(std::wstring_view path);

}  // namespace gs
