#include "win32/system/replacing_file.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "core/buffer_pool.h"
#include "core/exceptions.h"
#include "win32/system/long_paths.h"
#include "win32/system/open_file_stamp.h"
#include "win32/system/system_error_text.h"

namespace gs {
namespace {

// Writes go to the disk in pieces of up to this size: far fewer system calls
// than one per received block, and still never the whole body in memory. The
// buffer grows only as far as a body needs: a small file costs no allocation
// this large (under Wine, a mapping of its own and its page faults).
constexpr size_t kWriteBufferSize = 1 << 20;

// As many buffers as bodies are written out at once, and a few more.
TBufferPool& WriteBuffers() {
  static TBufferPool pool(16);
  return pool;
}

int DiskErrorCode(DWORD error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? 101 : static_cast<int>(error);
}

// A failed read, write or replacement, with the system's reason for the user.
[[noreturn]] void RaiseDiskError(DWORD error) { throw EInOutError(DiskErrorCode(error), SystemErrorText(error)); }

// Writes every byte at the file's position; the system's error code, 0 once
// all are written.
DWORD WriteAll(HANDLE file, const char* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    DWORD piece = 0;
    if (!WriteFile(file, bytes + done, static_cast<DWORD>(size - done), &piece, nullptr)) return GetLastError();
    done += piece;
  }
  return 0;
}

// A file a body is written into: nobody else opens it while it is written,
// and DELETE lets it take the local file's name through its own handle.
TKernelHandle OpenBodyFile(const std::wstring& path, DWORD access, DWORD disposition) {
  return TKernelHandle(CreateFileW(path.c_str(), access | DELETE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                                   nullptr));
}

std::wstring TemporaryNameBeside(const std::wstring& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  size_t folder_end = target.find_last_of(L"\\/");
  std::wstring folder = folder_end == std::wstring::npos ? L"" : target.substr(0, folder_end + 1);
  wchar_t name[64];
  swprintf(name, 64, L"~gs%lx_%x_%x.tmp", GetCurrentProcessId(), counter++, attempt);
  return folder + name;
}

// The NT form of a path (\??\C:\... or \??\UNC\server\...), which a rename
// through a handle takes.
std::wstring NtPathOf(const std::wstring& path) {
  const std::wstring full = FullPath(path);
  if (full.rfind(L"\\\\?\\", 0) == 0) return L"\\??\\" + full.substr(4);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\??\\UNC\\" + full.substr(2);
  return L"\\??\\" + full;
}

// Gives the open file the target's name, replacing a file there; the
// system's error code, 0 once it is done.
DWORD RenameOpenFile(HANDLE file, const std::wstring& target) {
  const std::wstring name = NtPathOf(target);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::copy(name.begin(), name.end(), info->FileName);
  return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) ? 0
                                                                                                    : GetLastError();
}

}  // namespace

// For a missing file, which a first install meets for every file: creates
// it for a moment and lets the system remove it as the handle closes, so
// that the probe costs one open and one close (a delete of its own would
// look the name up again and cost two more). A file created this way is also
// gone should the program be killed meanwhile.
bool MissingFileCanBeCreated(const std::wstring& path) {
  TKernelHandle created(CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  return created.Valid();
}

TKernelHandle CreateNewPartialFile(const std::wstring& partial) {
  TKernelHandle created = OpenBodyFile(partial, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  // Asking the new file's size has Wine keep what it needs for the writes
  // (the file's descriptor) ready for whichever thread writes: otherwise
  // the first write asks the Wine server for it.
  LARGE_INTEGER size{};
  if (created.Valid()) GetFileSizeEx(created.Get(), &size);
  return created;
}

void EnsureFileCanBeCreated(const std::wstring& path) {
  if (MissingFileCanBeCreated(path)) return;
  // Opening for writing with no sharing is exactly what the replacement will
  // need: it fails while the game holds the file, for a folder and for a name
  // the file system rejects. One open serves a file that is there and one
  // that appeared since: under Wine each look-up of a missing name reads the
  // whole folder, which holds the game's thousands of files.
  TKernelHandle probe(CreateFileW(path.c_str(), GENERIC_WRITE,
                                 0,  // no sharing: fails while the game holds it
                                 nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!probe.Valid()) throw EFCreateError(path);
  if (GetLastError() != ERROR_ALREADY_EXISTS) {
    probe.Reset();
    DeleteFileW(path.c_str());
    return;
  }
  // Windows refuses to write a read-only file even to its owner; checking the
  // attribute keeps that so where the file system would let it pass.
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(probe.Get(), &information) &&
      (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
    throw EFCreateError(path);
  }
}

TReplacingFile::TReplacingFile(std::wstring target) : target_(std::move(target)) {
  for (unsigned attempt = 0; attempt < 100 && !file_.Valid(); ++attempt) {
    temporary_ = TemporaryNameBeside(target_, attempt);
    file_ = OpenBodyFile(temporary_, GENERIC_WRITE, CREATE_NEW);
    if (!file_.Valid() && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (!file_.Valid()) throw EFCreateError(target_);
}

TReplacingFile::TReplacingFile(std::wstring target, std::wstring partial, bool continues)
    : target_(std::move(target)), temporary_(std::move(partial)) {
  OpenPartial(continues);
}

TReplacingFile::TReplacingFile(std::wstring target, std::wstring partial, TKernelHandle created)
    : target_(std::move(target)), temporary_(std::move(partial)), file_(std::move(created)) {}

void TReplacingFile::OpenPartial(bool continues) {
  file_ = OpenBodyFile(temporary_, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  if (!file_.Valid()) throw EFCreateError(target_);
  LARGE_INTEGER size{};
  const bool sized = GetFileSizeEx(file_.Get(), &size);
  // An empty file is left as it is: Wine sets the end of a file at its
  // current length by writing a byte past it and cutting that off again,
  // which FAT through FUSE gets wrong (the byte stays at the file's start).
  if (sized && size.QuadPart == 0) return;
  if (continues && sized) {
    LARGE_INTEGER end{};
    if (SetFilePointerEx(file_.Get(), end, nullptr, FILE_END)) {
      kept_ = written_ = size.QuadPart;
      return;
    }
  }
  if (!SetEndOfFile(file_.Get())) {
    file_.Reset();
    DeleteFileW(temporary_.c_str());
    throw EFCreateError(target_);
  }
}

void TReplacingFile::ReadKept(const std::function<void(const char* data, size_t size)>& take) {
  std::vector<char> piece(kWriteBufferSize);
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(file_.Get(), position, nullptr, FILE_BEGIN)) RaiseDiskError(GetLastError());
  int64_t done = 0;
  while (done < kept_) {
    const auto wanted = static_cast<DWORD>(std::min<int64_t>(kept_ - done, static_cast<int64_t>(piece.size())));
    DWORD got = 0;
    if (!ReadFile(file_.Get(), piece.data(), wanted, &got, nullptr)) RaiseDiskError(GetLastError());
    if (got == 0) RaiseDiskError(ERROR_HANDLE_EOF);  // the file shrank under us
    take(piece.data(), got);
    done += got;
  }
  position.QuadPart = written_;
  if (!SetFilePointerEx(file_.Get(), position, nullptr, FILE_BEGIN)) RaiseDiskError(GetLastError());
}

TReplacingFile::~TReplacingFile() {
  EndFlush();
  WriteBuffers().Give(std::move(buffer_));
  if (file_.Valid()) {
    file_.Reset();
    DeleteFileW(temporary_.c_str());
  }
}

void TReplacingFile::Write(const char* data, size_t size) {
  EndFlush();
  if (buffer_.capacity() == 0) buffer_ = WriteBuffers().Take();
  if (buffer_.size() + size > kWriteBufferSize) Flush();
  if (size >= kWriteBufferSize) {
    buffer_.assign(data, data + size);
    Flush();
    return;
  }
  buffer_.insert(buffer_.end(), data, data + size);
}

int64_t TReplacingFile::Size() const { return written_ + static_cast<int64_t>(buffer_.size()); }

void TReplacingFile::Truncate(int64_t size) {
  EndFlush();
  if (size >= written_) {
    buffer_.resize(static_cast<size_t>(std::min<int64_t>(size - written_, buffer_.size())));
    return;
  }
  buffer_.clear();
  LARGE_INTEGER position;
  position.QuadPart = size;
  if (!SetFilePointerEx(file_.Get(), position, nullptr, FILE_BEGIN) || !SetEndOfFile(file_.Get())) {
    write_failed_ = true;
    RaiseDiskError(GetLastError());
  }
  written_ = size;
}

void TReplacingFile::Flush() {
  if (const DWORD error = WriteAll(file_.Get(), buffer_.data(), buffer_.size())) {
    write_failed_ = true;
    RaiseDiskError(error);
  }
  written_ += static_cast<int64_t>(buffer_.size());
  buffer_.clear();
}

void TReplacingFile::Keep() {
  EndFlush();
  try {
    Flush();
  } catch (const EInOutError&) {
    file_.Reset();
    DeleteFileW(temporary_.c_str());
    throw;
  }
  file_.Reset();
}

void TReplacingFile::StartFlush(TDiskFlusher& flusher) {
  if (flush_) return;
  // The last bytes are written on the flusher's thread too: for a file of a
  // MiB, copying them into the system's cache is a fair part of its cost.
  written_ += static_cast<int64_t>(buffer_.size());
  flush_ = flusher.Run([file = file_.Get(), bytes = std::move(buffer_)]() mutable -> DWORD {
    const DWORD error = WriteAll(file, bytes.data(), bytes.size());
    WriteBuffers().Give(std::move(bytes));
    if (error) return error;
    return FlushFileBuffers(file) ? 0 : GetLastError();
  });
  buffer_.clear();
}

DWORD TReplacingFile::EndFlush() {
  if (!flush_) return 0;
  const DWORD error = flush_->Wait();
  flush_.reset();
  return error;
}

void TReplacingFile::Commit() {
  const bool flushing = flush_ != nullptr;
  DWORD flush_error = EndFlush();
  Flush();
  // The data on the disk before the name: a power cut right after the
  // rename must not leave an empty or partly written file under it.
  if (!flushing && !FlushFileBuffers(file_.Get())) flush_error = GetLastError();
  if (flush_error) RaiseDiskError(flush_error);
  // Renamed through its own handle: under Wine a rename by name opens the
  // file again, three more round trips to the Wine server for every file.
  // Where the system will not, the rename by name has the last word.
  const bool renamed = RenameOpenFile(file_.Get(), target_) == 0;
  if (renamed) committed_stamp_ = StampOfOpenFile(file_.Get(), target_);
  file_.Reset();
  if (!renamed &&
      !MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileW(temporary_.c_str());
    RaiseDiskError(error);
  }
}

}  // namespace gs
