#include "win32/system/atomic_file.h"

#include <windows.h>

#include "core/exceptions.h"
#include "win32/system/handle_owners.h"

namespace gs {

void WriteFileAtomically(const std::wstring& path, std::string_view bytes) {
  const std::wstring temporary = path + L".new";
  {
    TKernelHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0,  // no sharing while half-written
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) throw EFCreateError(path);
    DWORD written = 0;
    const bool whole = WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                       written == bytes.size() && FlushFileBuffers(file.Get());
    if (!whole) {
      file.Reset();
      DeleteFileW(temporary.c_str());
      throw EFCreateError(path);
    }
  }
  if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temporary.c_str());
    throw EFCreateError(path);
  }
}

}  // namespace gs
