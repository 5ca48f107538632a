// A fresh folder for a test's files, removed with everything in it when the
// test is done.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace gs::test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // Writes a file of the folder (name may hold sub-folders, made as needed).
  std::filesystem::path WriteFile(const std::filesystem::path& name, std::string_view content) const;

 private:
  std::filesystem::path path_;
};

// size bytes of pseudo-random content, the same for the same seed.
std::string RandomBytes(size_t size, uint32_t seed);

// The file's bytes, or "<missing>" when it cannot be read.
std::string ContentOf(const std::filesystem::path& path);

}  // namespace gs::test
