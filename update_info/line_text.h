// Byte-string routines that the update information file's lines are read
// with. They work byte by byte: a Shift-JIS second byte is never below 0x40,
// so none of them can cut or change a double-byte character.
#pragma once

#include <string>
#include <string_view>

// The command word's letter case is folded by UpperCase from here; a word
// that holds Shift-JIS bytes never equals a command word either way.
#include "core/text.h"

namespace gs {

// The text without the control characters and blanks (bytes 0 to 32) at
// either end.
std::string Trim(std::string_view text);


// The separator of a line's command word and of its argument's fields.
inline constexpr char kTab = '\t';

// Divides text at its first separator: head gets the bytes before it, tail
// every byte after it, further separators included; the separator itself is
// dropped. Without a separator, head is the whole text and tail is empty.
// text may be one of head or tail.
void SplitAtFirst(std::string_view text, char separator, std::string& head, std::string& tail);

}  // namespace gs
