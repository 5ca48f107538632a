/*
 * Backs the update run's file hooks with the work folder. Prepare must come first: it sets the
 * folder and builds the file checks, which the digest calls, the download notice and the end of
 * the checks all go to. The digest record file is read when the checks begin. Its new text is
 * written atomically when they end, and a failed write becomes a warning rather than an error.
 */
#include "app/work_folder_files.h"

#include "core/exceptions.h"
#include "core/system/whole_file.h"
#include "win32/system/atomic_file.h"
#include "win32/system/file_exists.h"

namespace gs {

void TWorkFolderFiles::Prepare(const std::wstring& work_dir, TDigestKinds kinds) {
  work_dir_ = work_dir;
  // Emplacing replaces any checks from an earlier Prepare, so each run starts with fresh checks.
  checks_.emplace(kinds, wake_);
}

std::wstring TWorkFolderFiles::RecordFile() const { return work_dir_ + kDigestRecordFileName; }

std::optional<std::string> TWorkFolderFiles::RecordText() const {
  // The existence check is kept apart from the read so that a missing record and a broken one can
  // be told apart.
  if (!FileExists(RecordFile())) return std::nullopt;
  try {
    return ReadWholeFileUpTo(std::filesystem::path(RecordFile()), kMaxDigestRecordBytes).value_or("");
  } catch (const Exception&) {
    return "";
  }
}

bool TWorkFolderFiles::Exists(const std::wstring& path) { return FileExists(path); }

std::optional<std::wstring> TWorkFolderFiles::BeginChecks(const std::vector<std::wstring>& paths,
                                                          const std::set<std::wstring>& cut_too) {
  // The record text is read anew on each BeginChecks; cut_too is turned into filesystem paths for
  // the chunking inputs.
  return checks_->Begin(work_dir_, RecordText(), paths,
                        ChunkingInputsFor(std::set<std::filesystem::path>(cut_too.begin(), cut_too.end())));
}

TFileDigests TWorkFolderFiles::Digests(const std::wstring& path) { return checks_->DigestsOf(path, wait_); }

std::optional<TFileChunks> TWorkFolderFiles::TakeChunks(const std::wstring& path) {
  return ChunksFedTo(checks_->TakeAlsoFed(path));
}

std::optional<TFileDigests> TWorkFolderFiles::ReadyDigests(const std::wstring& path) {
  return checks_->ReadyDigestsOf(path);
}

THeldFile TWorkFolderFiles::ReadAndHold(const std::wstring& path) { return checks_->ReadAndHold(path, wait_); }

void TWorkFolderFiles::Downloaded(const std::wstring& path, const TFileDigests& digests,
                                  const std::optional<TFileStamp>& stamp) {
  checks_->Downloaded(path, digests, stamp);
}

std::optional<std::wstring> TWorkFolderFiles::EndChecks() {
  // When End gives no text, nothing is written and no warning is returned.
  const std::optional<std::string> text = checks_->End(wait_);
  if (!text) return std::nullopt;
  try {
    WriteAtomically(RecordFile(), *text);
  } catch (const EFCreateError&) {
    // The update itself is sound; the next run reads the files whole.
    return L"ファイル確認の記録を書き込めません: " + RecordFile();
  }
  return std::nullopt;
}

void TWorkFolderFiles::DropChecks() { checks_->Drop(); }

// Unlike TWorkFolderDownloads::Read, this catches nothing: exceptions from the read reach the
// caller.
std::optional<std::string> TWorkFolderFiles::Read(const std::wstring& path, uint64_t max_size) {
  return ReadWholeFileUpTo(std::filesystem::path(path), max_size);
}

void TWorkFolderFiles::WriteAtomically(const std::wstring& path, std::string_view bytes) {
  gs::WriteFileAtomically(path, bytes);
}

}  // namespace gs
