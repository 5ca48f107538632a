// The work folder as the sweep of what downloads leave sees it
// (run/download_leftovers.h): its "~gs" files listed, read and removed.
// Windows only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "run/download_leftovers.h"

namespace gs {

class TWorkFolderLeftovers : public TLeftoverFolder {
 public:
  // work_dir ends in a backslash.
  explicit TWorkFolderLeftovers(std::wstring work_dir) : work_dir_(std::move(work_dir)) {}

  std::vector<TFolderEntry> DownloadFiles() override;
  std::optional<std::string> Read(const std::wstring& name, uint64_t max_size) override;
  void Remove(const std::wstring& name) override;
  int64_t Now() override;

 private:
  std::wstring work_dir_;
};

}  // namespace gs
