// The tree of game files that a publisher uploads for content-addressed
// publishing, placed by copying.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "tools/publish_upinfo/update_information_writer.h"

namespace gs {

// How many files a placement copied and how many it found in place.
struct TPlacement {
  size_t copied = 0;
  size_t kept = 0;
};

// Places every file under tree at its target, byte for byte, streamed. A file
// already there with the published size and SHA-256 is left as it is
// (modification time included, so that uploads and servers see no change);
// any other file there is replaced. Each copy is written aside and renamed
// into place, so that a broken run leaves no partial file under a served
// name. Creates the folders as needed. Raises EPublication when a file cannot
// be read or written, and when a game file's bytes no longer have the
// published digests (it changed after it was read for them).
TPlacement PlaceUploadFiles(const std::filesystem::path& tree, const std::vector<TUploadFile>& uploads);

// Writes every chunk index at folder / its target, each written aside and
// renamed into place; one already there with the same bytes is left as it
// is. Raises EPublication with the system's reason.
void PlaceChunkIndexes(const std::filesystem::path& folder, const std::vector<TChunkIndexFile>& indexes);

}  // namespace gs
