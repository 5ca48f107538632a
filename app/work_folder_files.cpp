#include "app/work_folder_files.h"

#include "core/system/whole_file.h"
#include "digest/fingerprint.h"
#include "win32/system/atomic_file.h"
#include "win32/system/file_exists.h"

namespace gs {

bool TWorkFolderFiles::Exists(const std::wstring& path) { return FileExists(path); }

std::string TWorkFolderFiles::Fingerprint(const std::wstring& path) {
  return FileFingerprint(sec_hash_, std::filesystem::path(path));
}

TFileDigests TWorkFolderFiles::Digests(const std::wstring& path) {
  return FileDigests(sec_hash_, std::filesystem::path(path));
}

std::optional<std::string> TWorkFolderFiles::Read(const std::wstring& path, uint64_t max_size) {
  return ReadWholeFileUpTo(std::filesystem::path(path), max_size);
}

void TWorkFolderFiles::WriteAtomically(const std::wstring& path, std::string_view bytes) {
  gs::WriteFileAtomically(path, bytes);
}

}  // namespace gs
