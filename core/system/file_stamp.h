// What the file system says of a file without reading its content: enough to
// tell, later, that the content cannot have changed since a digest of it was
// taken. Taken from an open file (TReadOnlyFile::Stamp), so that the stamp
// and the bytes read belong to the same file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace gs {

// Times are in the system's file time units: 100 ns since 1601-01-01 UTC.
struct TFileStamp {
  uint64_t volume_serial = 0;
  // The file's ID on its volume: 128 bits where the file system has them,
  // else the 64-bit index in the low bytes and zeros above.
  std::array<uint8_t, 16> file_id{};
  uint64_t size = 0;
  int64_t last_write_time = 0;
  // When the file's content or its attributes last changed (a rename, a time
  // set back by hand): the time that no program can simply set.
  int64_t change_time = 0;
  // Whether the volume keeps stable IDs and fine times and is not removable
  // or on the network: only then can a stamp stand for the content.
  bool volume_keeps_stamps = false;

  friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

// What the file system says of the file at path now, taken without reading
// it: a file that another program holds open, even without letting others
// read it, still tells. nullopt when there is no such file (or a folder) or
// the system cannot tell.
std::optional<TFileStamp> FileStampOf(const std::filesystem::path& path);

// One second in file time units.
inline constexpr int64_t kFileTimeSecond = 10'000'000;

// The system's time now, in file time units, from the clock that the file
// system's times come from.
int64_t FileTimeNow();

}  // namespace gs
