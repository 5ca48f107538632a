#include "core/system/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/exceptions.h"
#include "core/text.h"
#include "core/unique_handle.h"

namespace gs {

namespace {

// Closes the file descriptor when the read is over, however it ends.
struct TFileDescriptorTraits {
  using Handle = int;
  static Handle Empty() { return -1; }
  static bool Holds(Handle fd) { return fd >= 0; }
  static void Release(Handle fd) { close(fd); }
};
using TFileDescriptor = TUniqueHandle<TFileDescriptorTraits>;

// The name for a message. A name that is not valid in the locale's encoding
// still gets shown, byte by byte.
std::wstring NameForMessage(const std::filesystem::path& name) {
  try {
    return name.wstring();
  } catch (const std::exception&) {
    return Latin1ToWide(name.native());
  }
}

bool IsFolder(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

constexpr size_t kReadBlockBytes = 64 * 1024;

}  // namespace

std::optional<std::string> ReadWholeFileUpTo(const std::filesystem::path& name, uint64_t max_size) {
  TFileDescriptor file(open(name.c_str(), O_RDONLY | O_CLOEXEC));
  // A folder opens here but not on Windows: refuse it the same way.
  if (!file.Valid() || IsFolder(file.Get())) throw EFOpenError(NameForMessage(name));
  std::string bytes;
  char block[kReadBlockBytes];
  for (;;) {
    const ssize_t read_count = read(file.Get(), block, sizeof block);
    if (read_count < 0) {
      if (errno == EINTR) continue;
      throw EInOutError(errno);
    }
    if (read_count == 0) return bytes;
    if (static_cast<uint64_t>(read_count) > max_size - bytes.size()) return std::nullopt;
    bytes.append(block, static_cast<size_t>(read_count));
  }
}

std::string ReadWholeFile(const std::filesystem::path& name) { return *ReadWholeFileUpTo(name, UINT64_MAX); }

}  // namespace gs
