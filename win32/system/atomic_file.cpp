#include "win32/system/atomic_file.h"

#include "core/exceptions.h"
#include "win32/system/replacing_file.h"

namespace gs {

void WriteFileAtomically(const std::wstring& path, std::string_view bytes) {
  TReplacingFile file(path);  // EFCreateError(path) when the temporary file cannot be made
  try {
    file.Write(bytes.data(), bytes.size());
    file.Commit();
  } catch (const EInOutError&) {
    // The caller names the file it could not write, not the disk's reason.
    throw EFCreateError(path);
  }
}

}  // namespace gs
