// The work folder's files as the update run reads and writes them, on the
// Windows file system: digests through the run's file checks (digest
// records, files read ahead on worker threads), waited for by the window.
#pragma once

#include <optional>

#include "digest/file_checks.h"
#include "digest/work_wait.h"
#include "run/work_files.h"

namespace gs {

class TWorkFolderFiles : public TWorkFiles {
 public:
  // wait: how the window waits for the workers; wake: how a worker tells it.
  TWorkFolderFiles(TWorkWait& wait, TDigestWorkers::TWake wake) : wait_(wait), wake_(std::move(wake)) {}

  // Once the work folder and the trust are known: the folder's record file
  // and the digests the trust decides by.
  void Prepare(const std::wstring& work_dir, TDigestKinds kinds);

  bool Exists(const std::wstring& path) override;
  std::optional<std::wstring> BeginChecks(const std::vector<std::wstring>& paths,
                                          const std::set<std::wstring>& cut_too) override;
  TFileDigests Digests(const std::wstring& path) override;
  std::optional<TFileChunks> TakeChunks(const std::wstring& path) override;
  std::optional<TFileDigests> ReadyDigests(const std::wstring& path) override;
  THeldFile ReadAndHold(const std::wstring& path) override;
  void Downloaded(const std::wstring& path, const TFileDigests& digests,
                  const std::optional<TFileStamp>& stamp) override;
  std::optional<std::wstring> EndChecks() override;
  void DropChecks() override;
  std::optional<std::string> Read(const std::wstring& path, uint64_t max_size) override;
  void WriteAtomically(const std::wstring& path, std::string_view bytes) override;

 private:
  std::wstring RecordFile() const;
  // The record file's text; nullopt when there is none, "" when it cannot
  // be read or is too large to be one.
  std::optional<std::string> RecordText() const;

  TWorkWait& wait_;
  TDigestWorkers::TWake wake_;
  std::wstring work_dir_;
  std::optional<TFileChecks> checks_;
};

}  // namespace gs
