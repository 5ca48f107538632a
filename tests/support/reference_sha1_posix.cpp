#include <cstdio>
#include <memory>
#include <stdexcept>

#include "tests/support/reference_sha1.h"

namespace gs::test {

std::string ReferenceSha1Hex(const std::filesystem::path& file) {
  // The file goes in on standard input, so its name needs no quoting.
  std::FILE* input = std::fopen(file.c_str(), "rb");
  if (input == nullptr) throw std::runtime_error("cannot open " + file.string());
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> input_closer(input, std::fclose);
  const std::string command = "/usr/bin/sha1sum < /dev/fd/" + std::to_string(fileno(input));
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> output(popen(command.c_str(), "r"), pclose);
  if (!output) throw std::runtime_error("cannot run sha1sum");
  char hex[41] = {};
  if (std::fread(hex, 1, 40, output.get()) != 40) throw std::runtime_error("no digest from sha1sum");
  return hex;
}

}  // namespace gs::test
