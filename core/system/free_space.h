// The free space of a folder's volume, as the current user may fill it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace gs {

// Bytes the current user may still write on the volume of folder (quotas
// counted); nullopt when the system cannot tell.
std::optional<uint64_t> FreeSpaceOf(const std::filesystem::path& folder);

}  // namespace gs
