#include "core/system/whole_file.h"

#include <windows.h>

#include "core/exceptions.h"
#include "win32/system/handle_owners.h"

namespace gs {

namespace {

constexpr DWORD kReadBlockBytes = 64 * 1024;

}  // namespace

std::optional<std::string> ReadWholeFileUpTo(const std::filesystem::path& name, uint64_t max_size) {
  TKernelHandle file(CreateFileW(name.c_str(), GENERIC_READ,
                                FILE_SHARE_READ,  // others may read it meanwhile, not write it
                                nullptr,          // default security
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr));  // no template
  if (!file.Valid()) throw EFOpenError(name.wstring());
  // Read to the end rather than trusting the size: the size only saves copies.
  std::string bytes;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0) {
    if (static_cast<uint64_t>(size.QuadPart) > max_size) return std::nullopt;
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
    if (read > max_size - bytes.size()) return std::nullopt;
    bytes.append(block, read);
  }
}

std::string ReadWholeFile(const std::filesystem::path& name) { return *ReadWholeFileUpTo(name, UINT64_MAX); }

}  // namespace gs
