// sha1fp: prints the SHA-1 digest and the fingerprint of each file it is
// given, one line per file, for publishers writing update information files:
//   <40 hex digits>  <fingerprint>  <file name>
// With --portable the processor's SHA instructions are not used (to compare
// both ways of compressing). A file that cannot be digested is reported on
// standard error and the exit status is 1; the other files are still done.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/exceptions.h"
#include "digest/digest_text.h"
#include "digest/fingerprint.h"
#include "digest/sec_hash.h"

#include "tools/tool_main.h"

namespace {

constexpr int kUsageError = 2;

// File names are printed in UTF-8 on every system.
std::string DisplayName(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace

int RunTool(const std::vector<std::filesystem::path>& command_line) {
  std::vector<std::filesystem::path> arguments = command_line;
  gs::TSecHashCompression compression = gs::TSecHashCompression::Fastest;
  if (!arguments.empty() && arguments.front() == "--portable") {
    compression = gs::TSecHashCompression::Portable;
    arguments.erase(arguments.begin());
  }
  if (!arguments.empty() && arguments.front() == "--") arguments.erase(arguments.begin());
  if (arguments.empty()) {
    std::fputs("usage: sha1fp [--portable] [--] FILE...\n", stderr);
    return kUsageError;
  }

  gs::TSecHash sec_hash(compression);
  int status = 0;
  for (const std::filesystem::path& file : arguments) {
    try {
      gs::TSecHashDigest digest{};
      sec_hash.HashFile(file, digest);
      std::printf("%s  %s  %s\n", gs::DigestHexText(digest).c_str(), gs::FingerprintText(digest).c_str(),
                  DisplayName(file).c_str());
    } catch (const gs::Exception& error) {
      std::fflush(stdout);
      std::fprintf(stderr, "sha1fp: %s: %s\n", DisplayName(file).c_str(), error.what());
      status = 1;
    }
  }
  return std::fflush(stdout) == 0 ? status : 1;
}
