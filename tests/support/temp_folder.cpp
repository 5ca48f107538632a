/*
 * Gives each test a folder of its own and helpers for file bytes. The constructor claims a new,
 * randomly named folder under the system temporary directory. WriteFile puts files into it, and
 * the destructor deletes the whole tree. ContentOf and RandomBytes are free functions that tests
 * use to compare written bytes with what the code under test produced.
 */
#include "tests/support/temp_folder.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace gs::test {

TempFolder::TempFolder() {
  std::random_device entropy;
  const auto base = std::filesystem::temp_directory_path();
  // create_directory returns false when the name already exists, so a clash only moves on to
  // another random number; after 100 clashes the constructor throws rather than reuse a folder.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate = base / ("gs_test_" + std::to_string(entropy()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no fresh temporary folder");
}

TempFolder::~TempFolder() {
  // Files a test made read-only must become writable again to be removed.
  // Nothing may throw here.
  std::error_code ignored;
  // Any error stops the loop, yet remove_all still runs; owner permissions are only added, never
  // taken away.
  std::filesystem::recursive_directory_iterator entry(path_, ignored);
  for (; !ignored && entry != std::filesystem::recursive_directory_iterator(); entry.increment(ignored)) {
    std::filesystem::permissions(entry->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::WriteFile(const std::filesystem::path& name, std::string_view content) const {
  const auto file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  // Checked after close so that a failure while flushing the buffered bytes is caught as well as a
  // failure to open.
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file;
}

std::string ContentOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  // Only in's own state is tested, and it fails only when opening fails, so an empty but readable
  // file gives an empty string, not "<missing>".
  return in ? content.str() : "<missing>";
}

std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  // Only the low 8 bits of each 32-bit draw are kept, so every byte value can occur; mt19937 is
  // fully specified, so a seed gives the same bytes on every platform.
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

}  // namespace gs::test
