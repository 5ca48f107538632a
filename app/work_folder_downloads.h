// The files of downloads in the work folder (run/download_files.h): the
// body's file that replaces the local file (win32/system/replacing_file.h),
// the descriptions of partial files, the local file as the source of a new
// version, the drive's free space. Bodies go to the disk on a flusher's
// threads (win32/system/disk_flusher.h), which call wake after each.
// Windows only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/foreseen_downloads.h"
#include "run/download_files.h"
#include "win32/system/disk_flusher.h"
#include "win32/system/folder_free_space.h"

namespace gs {

class TWorkFolderDownloads : public TDownloadFiles {
 public:
  explicit TWorkFolderDownloads(std::function<void()> wake) : flusher_(std::move(wake)) {}
  void EnsureCanBeCreated(const std::wstring& local) override;
  void Foresee(const std::wstring& local, const std::wstring& partial) override;
  void Unforesee(const std::wstring& local) override;
  std::unique_ptr<TPartialFile> Open(const std::wstring& local, const std::wstring& partial, bool continues) override;
  std::optional<std::string> Read(const std::wstring& path, uint64_t max_size) override;
  void WriteAtomically(const std::wstring& path, std::string_view bytes) override;
  std::unique_ptr<TSourceFile> OpenSource(const std::wstring& local) override;
  void Remove(const std::wstring& path) override;
  std::optional<uint64_t> FreeSpace(const std::wstring& folder) override;

 private:
  TDiskFlusher flusher_;
  TForeseenDownloads foreseen_;
  // The work folder's, asked before each transfer: one handle for them all.
  std::optional<TFolderFreeSpace> free_space_;
};

}  // namespace gs
