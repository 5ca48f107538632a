/*
 * Carries out the download file hooks in the work folder. Open hands back a partial file that
 * replaces the local one, taking a partial file created ahead by Foresee when there is one.
 * OpenSource reads the current local file as the source of a new version. Read, WriteAtomically,
 * Remove and FreeSpace wrap plain file calls, with read failures turned into nullopt or nullptr.
 * Foresee, Unforesee, EnsureCanBeCreated and Open share the foreseen_ record.
 */
#include "app/work_folder_downloads.h"

#include <windows.h>

#include <filesystem>
#include <utility>

#include "core/exceptions.h"
#include "core/system/read_only_file.h"
#include "core/system/whole_file.h"
#include "win32/system/atomic_file.h"
#include "win32/system/replacing_file.h"

namespace gs {
namespace {

// Forwards each call to a TReplacingFile; only StartFlush adds something, the owner's flusher, so
// every file's flushes go through that one flusher.
class TReplacingPartialFile : public TPartialFile {
 public:
  TReplacingPartialFile(const std::wstring& local, const std::wstring& partial, bool continues,
                        TDiskFlusher& flusher)
      : file_(local, partial, continues), flusher_(flusher) {}
  // Builds on the handle of a partial file created ahead instead of opening the partial file by
  // name.
  TReplacingPartialFile(const std::wstring& local, const std::wstring& partial, TKernelHandle created,
                        TDiskFlusher& flusher)
      : file_(local, partial, std::move(created)), flusher_(flusher) {}

  void Write(const char* data, size_t size) override { file_.Write(data, size); }
  int64_t Size() const override { return file_.Size(); }
  void Truncate(int64_t size) override { file_.Truncate(size); }
  int64_t KeptSize() const override { return file_.KeptSize(); }
  void ReadKept(const std::function<void(const char* data, size_t size)>& take) override { file_.ReadKept(take); }
  bool WriteFailed() const override { return file_.WriteFailed(); }
  void StartFlush() override { file_.StartFlush(flusher_); }
  bool FlushDone() const override { return file_.FlushDone(); }
  void Commit() override { file_.Commit(); }
  std::optional<TFileStamp> CommittedStamp() const override { return file_.CommittedStamp(); }
  void Keep() override { file_.Keep(); }

 private:
  TReplacingFile file_;
  // A reference to the flusher of the TWorkFolderDownloads that opened this file, so the partial
  // file must not outlive that object.
  TDiskFlusher& flusher_;
};

// The local file read as the source of a new version; reads in order need
// no seek.
class TReadOnlySourceFile : public TSourceFile {
 public:
  explicit TReadOnlySourceFile(const std::wstring& local) : file_(std::filesystem::path(local)) {}

  uint64_t Size() override { return file_.Size(); }
  // Seeks only when the offset is not where the last read ended: reads of 4096 bytes at 0 and then
  // at 4096 need no seek, while a read back at 0 seeks.
  void ReadAt(uint64_t offset, char* buffer, size_t count) override {
    if (offset != position_) file_.Seek(offset);
    position_ = kUnknown;  // until the read has succeeded
    file_.Read(buffer, count);
    position_ = offset + count;
  }

 private:
  // No read ends at this position, so the next ReadAt after a failed read seeks.
  static constexpr uint64_t kUnknown = UINT64_MAX;
  TReadOnlyFile file_;
  uint64_t position_ = 0;
};

}  // namespace

// Only gs::Exception is caught: a local file that cannot be opened gives nullptr instead of an
// exception.
std::unique_ptr<TSourceFile> TWorkFolderDownloads::OpenSource(const std::wstring& local) {
  try {
    return std::make_unique<TReadOnlySourceFile>(local);
  } catch (const Exception&) {
    return nullptr;
  }
}

void TWorkFolderDownloads::EnsureCanBeCreated(const std::wstring& local) {
  // A probe made ahead for this file stands in for the check; without one, EnsureFileCanBeCreated
  // checks the file now.
  if (!foreseen_.TakeProbe(local)) EnsureFileCanBeCreated(local);
}

void TWorkFolderDownloads::Foresee(const std::wstring& local, const std::wstring& partial) {
  foreseen_.Foresee(local, partial);
}

void TWorkFolderDownloads::Unforesee(const std::wstring& local) { foreseen_.Drop(local); }

std::unique_ptr<TPartialFile> TWorkFolderDownloads::Open(const std::wstring& local, const std::wstring& partial,
                                                         bool continues) {
  // A partial file created ahead is new and empty: right for a body
  // continued (there is nothing to continue) and for one started afresh.
  if (TKernelHandle created = foreseen_.TakePartial(local, partial); created.Valid()) {
    return std::make_unique<TReplacingPartialFile>(local, partial, std::move(created), flusher_);
  }
  // Without a partial file made ahead, the replacing file opens the partial file by name and
  // continues it or starts anew, as continues says.
  return std::make_unique<TReplacingPartialFile>(local, partial, continues, flusher_);
}

// An Exception becomes nullopt, so a missing file, an unreadable one and a nullopt from
// ReadWholeFileUpTo itself all look the same to the caller.
std::optional<std::string> TWorkFolderDownloads::Read(const std::wstring& path, uint64_t max_size) {
  try {
    return ReadWholeFileUpTo(std::filesystem::path(path), max_size);
  } catch (const Exception&) {
    return std::nullopt;  // none, or unreadable
  }
}

void TWorkFolderDownloads::WriteAtomically(const std::wstring& path, std::string_view bytes) {
  WriteFileAtomically(path, bytes);
}

// The result of DeleteFileW is ignored, so a file that cannot be deleted stays without any error
// being reported.
void TWorkFolderDownloads::Remove(const std::wstring& path) { DeleteFileW(path.c_str()); }

std::optional<uint64_t> TWorkFolderDownloads::FreeSpace(const std::wstring& folder) {
  // One TFolderFreeSpace is kept and rebuilt only when another folder is asked for: repeated asks
  // for the work folder reuse it, and one ask for a different folder replaces it.
  if (!free_space_ || free_space_->Folder() != folder) free_space_.emplace(folder);
  return free_space_->Bytes();
}

}  // namespace gs
