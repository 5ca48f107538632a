// Starting a file of the work folder: the game, or a document with the
// program the system associates with it.
#pragma once

#include <optional>
#include <string>

namespace gs {

class TFileStarter {
 public:
  virtual ~TFileStarter() = default;

  // Opens path as the shell does, with folder as the working folder, and
  // returns without waiting for what it started. nullopt when it started,
  // else the system's reason for the player.
  virtual std::optional<std::wstring> Open(const std::wstring& path, const std::wstring& folder) = 0;
};

}  // namespace gs
