// Hexadecimal texts of digests, as sha256sum prints them and as the update
// information file writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gs {

// Two lowercase digits per byte.
std::string HexText(const uint8_t* bytes, size_t size);

// The bytes of a text of hexadecimal digit pairs, either letter case; nullopt
// for an odd length or any other character.
std::optional<std::vector<uint8_t>> BytesOfHexText(std::string_view text);

}  // namespace gs
