// The files of the work folder as the update run reads and writes them:
// whether one is there, its digests, small files read whole and written in
// one piece. Paths are full paths of the work folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "digest/file_digests.h"

namespace gs {

class TWorkFiles {
 public:
  virtual ~TWorkFiles() = default;

  // True only for a file, not a folder, of that name.
  virtual bool Exists(const std::wstring& path) = 0;
  // The file's 10-digit fingerprint, under the hourglass; the default cursor
  // shows afterwards. Raises ESecHashException ("File not found !") when the
  // file cannot be opened, EInOutError when it cannot be read.
  virtual std::string Fingerprint(const std::wstring& path) = 0;
  // The file's size, SHA-1 and SHA-256 from one read, under the hourglass
  // like Fingerprint, with its exceptions.
  virtual TFileDigests Digests(const std::wstring& path) = 0;
  // The file's bytes; nullopt when it holds more than max_size. Raises
  // EFOpenError when it cannot be opened, EInOutError when it cannot be read.
  virtual std::optional<std::string> Read(const std::wstring& path, uint64_t max_size) = 0;
  // Puts bytes in place of the file in one step: afterwards the file is
  // wholly the old or wholly the new one. Raises EFCreateError(path) when it
  // cannot, the file then as it was.
  virtual void WriteAtomically(const std::wstring& path, std::string_view bytes) = 0;
};

}  // namespace gs
