// The update information file that a publication replaces. Game starters
// built with the key keep the highest serial they accepted and refuse every
// lower one (the player sees that the update could not be verified), so a
// publication must not go below the serial it replaces.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace gs {

// The serial of update information, as game starters read VER lines: the
// highest of its well-formed ones; nullopt when it has none.
std::optional<uint64_t> SerialOfUpdateInformation(std::string_view text);

// Raises EPublication when the update information file at path exists and
// has a serial above serial, unless a lower one is allowed (no game starter
// has seen that file), or when it exists but cannot be read.
void CheckSerialNotLower(const std::filesystem::path& path, uint64_t serial, bool lower_allowed);

}  // namespace gs
