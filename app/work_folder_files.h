// The work folder's files as the update run reads and writes them, on the
// Windows file system, with the window's digest component.
#pragma once

#include "digest/sec_hash.h"
#include "run/work_files.h"

namespace gs {

class TWorkFolderFiles : public TWorkFiles {
 public:
  explicit TWorkFolderFiles(TSecHash& sec_hash) : sec_hash_(sec_hash) {}

  bool Exists(const std::wstring& path) override;
  std::string Fingerprint(const std::wstring& path) override;
  TFileDigests Digests(const std::wstring& path) override;
  std::optional<std::string> Read(const std::wstring& path, uint64_t max_size) override;
  void WriteAtomically(const std::wstring& path, std::string_view bytes) override;

 private:
  TSecHash& sec_hash_;
};

}  // namespace gs
