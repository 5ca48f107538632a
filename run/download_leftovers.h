// What downloads leave in the work folder, cleared at the end of a run:
// partial files that no line names any more or that lie there for longer
// than a week, descriptions without their partial file, and the temporary
// files of bodies and records that a program ended while writing. The sweep
// decides; the folder it is given only lists, reads and removes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gs {

struct TFolderEntry {
  std::wstring name;
  // In file time units (core/system/file_stamp.h).
  int64_t last_write_time = 0;
};

// The work folder as the sweep sees it; names are file names in it.
class TLeftoverFolder {
 public:
  virtual ~TLeftoverFolder() = default;
  // The files (no folders) whose names begin with "~gs".
  virtual std::vector<TFolderEntry> DownloadFiles() = 0;
  // The file's bytes; nullopt when it cannot be read or holds more than
  // max_size.
  virtual std::optional<std::string> Read(const std::wstring& name, uint64_t max_size) = 0;
  // Removes the file; one that cannot be removed stays for a later sweep.
  virtual void Remove(const std::wstring& name) = 0;
  // The time now, in file time units.
  virtual int64_t Now() = 0;
};

// named_urls are the download lines' URLs of the run's update information.
void RemoveDownloadLeftovers(TLeftoverFolder& folder, const std::vector<std::string>& named_urls);

}  // namespace gs
