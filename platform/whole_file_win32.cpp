#include "platform/whole_file.h"

#include <windows.h>

#include "core/exceptions.h"

namespace gs {

namespace {

// Closes the file handle when the read is over, however it ends.
class TFileHandle {
 public:
  explicit TFileHandle(HANDLE handle) : handle_(handle) {}
  ~TFileHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  HANDLE Get() const { return handle_; }
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

constexpr DWORD kReadBlockBytes = 64 * 1024;

}  // namespace

std::string ReadWholeFile(const std::filesystem::path& name) {
  TFileHandle file(CreateFileW(name.c_str(), GENERIC_READ,
                               FILE_SHARE_READ,  // others may read it meanwhile, not write it
                               nullptr,          // default security
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr));  // no template
  if (!file.IsOpen()) throw EFOpenError(name.wstring());
  // Read to the end rather than trusting the size: the size only saves copies.
  std::string bytes;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0) {
    bytes.reserve(static_cast<size_t>(size.QuadPart));
  }
  char block[kReadBlockBytes];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.Get(), block, kReadBlockBytes, &read, nullptr)) {
      const DWORD error = GetLastError();
      throw EInOutError(static_cast<int>(error));
    }
    if (read == 0) return bytes;
    bytes.append(block, read);
  }
}

}  // namespace gs
