/*
 * Writes the tool's output files and turns each failure into EPublication carrying the system's
 * reason. WriteFile is the shared writer behind CheckFolderWritable and TPendingFile.
 * CheckFolderWritable probes a folder by writing and removing an empty file. TPendingFile writes
 * its bytes to path plus ".new" in its constructor and moves them into place only when Place
 * succeeds; otherwise its destructor deletes that aside copy.
 */
#include "tools/publish_upinfo/output_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "tools/publish_upinfo/update_information_writer.h"

namespace gs {
namespace {

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

constexpr char kProbeName[] = "publish_upinfo-write-check.%partial";

// Writes bytes to path, replacing it; the system's reason when it cannot.
void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  // errno is cleared before each step so that a stale value from an earlier call is not reported
  // as this failure's reason.
  errno = 0;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) throw EPublication("cannot create " + Utf8(path) + ": " + SystemReasonOf(errno));
  errno = 0;
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) throw EPublication("cannot write " + Utf8(path) + ": " + SystemReasonOf(errno));
}

}  // namespace

std::string SystemReasonOf(int error_number) {
  return error_number != 0 ? std::strerror(error_number) : "the system gave no reason";
}

void CreateFolders(const std::filesystem::path& folder) {
  if (folder.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw EPublication("cannot create the folder " + Utf8(folder) + ": " + error.message());
  // Checked separately so that a path that exists as something other than a folder is refused with
  // not_a_directory.
  if (!std::filesystem::is_directory(folder, error)) {
    throw EPublication("cannot create the folder " + Utf8(folder) + ": " +
                       std::make_error_code(std::errc::not_a_directory).message());
  }
}

void CheckFolderWritable(const std::filesystem::path& folder) {
  CreateFolders(folder);
  const std::filesystem::path probe = folder / kProbeName;
  WriteFile(probe, "");
  std::error_code ignored;
  // Removal errors are ignored, because the write already proved that the folder accepts files.
  std::filesystem::remove(probe, ignored);
}

TPendingFile::TPendingFile(std::filesystem::path path, std::string_view bytes) : path_(std::move(path)) {
  aside_ = path_;
  aside_ += ".new";
  CreateFolders(path_.parent_path());
  try {
    WriteFile(aside_, bytes);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(aside_, ignored);
    throw;
  }
}

TPendingFile::~TPendingFile() {
  std::error_code ignored;
  // After a successful Place the rename has moved aside_ away, so placed_ is the only sign that
  // nothing is left to remove.
  if (!placed_) std::filesystem::remove(aside_, ignored);
}

void TPendingFile::Place() {
  std::error_code error;
  // std::filesystem::rename replaces an existing file at path_, so the earlier file stays whole
  // until this single step.
  std::filesystem::rename(aside_, path_, error);
  if (error) throw EPublication("cannot rename " + Utf8(aside_) + " to " + Utf8(path_) + ": " + error.message());
  placed_ = true;
}

}  // namespace gs
