// Where the update information file lies on the update server: a game
// starter fetches it from its update server's base address followed by the
// path below, and keeps it under the path's last segment.
#pragma once

#include <string>
#include <string_view>

namespace gs {

inline constexpr char kUpdateInformationPath[] = "/qzd/updates/1.0/upinfo.txt";

// The address of the update information file below a base address (scheme
// and host, and port, without a slash at the end).
inline std::string UpdateInformationUrl(std::string_view base_url) {
  return std::string(base_url) + kUpdateInformationPath;
}

}  // namespace gs
