// The highest serial number of signed update information that this game
// starter has accepted, kept in a small file of the work folder so that an
// older signed file, replayed by someone who answers for the update server,
// is refused. The file holds one line, in ASCII:
//   GS-ACCEPTED-SERIAL<TAB><decimal serial><CR><LF>
// and nothing else; it is replaced in one rename, never written in place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gs {

inline constexpr wchar_t kAcceptedSerialFileName[] = L"upinfo_serial.txt";

// The file's bytes for a serial.
std::string AcceptedSerialText(uint64_t serial);

// The serial that the file's bytes record; nullopt when they are not exactly
// one line of the form above (a damaged file).
std::optional<uint64_t> AcceptedSerialOfText(std::string_view text);

}  // namespace gs
