// SHA-1 digests from an implementation that has nothing to do with ours: the
// system's sha1sum on POSIX systems, the system's cryptography library
// (bcrypt.dll) on Windows. Digests under test are checked against these.
#pragma once

#include <filesystem>
#include <string>

namespace gs::test {

// The 40-digit lowercase hexadecimal SHA-1 of the file's content.
std::string ReferenceSha1Hex(const std::filesystem::path& file);

}  // namespace gs::test
