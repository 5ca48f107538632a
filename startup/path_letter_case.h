// The letter case that Windows' file systems ignore when they compare names:
// a path and the same path in other letters name one file. Portable, so that
// what counts as the same folder is decided (and tested) everywhere alike.
#pragma once

#include <string>
#include <string_view>

namespace gs {

// The upper-case letter of a lower-case one, as the file systems take it, in
// the alphabets that folder names are written in here: ASCII, Latin-1, Latin
// Extended-A, the Greek and the Cyrillic letters of modern Greek and Russian
// (0386 to 03CE, 0400 to 045F) and the full-width Latin letters of Japanese
// text. Every other character, kana and kanji included, stays as it is; the
// program asks the file system for a folder's stored letter case first, so
// this only backs that up.
wchar_t UpperCaseLetterOfPath(wchar_t c);

// The path with each of its letters turned upper-case as above.
std::wstring UpperCasePath(std::wstring_view path);

}  // namespace gs
