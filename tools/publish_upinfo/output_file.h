// The files the publishing tool writes, with the system's reason when it
// cannot: a publisher who reads "cannot write" alone cannot tell a missing
// folder from a full disk.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace gs {

// The system's text for the error number of the last failed C or C++
// library call (errno), or a note that the system gave none.
std::string SystemReasonOf(int error_number);

// Creates a folder and its parents when missing. Raises EPublication with
// the system's reason when it cannot.
void CreateFolders(const std::filesystem::path& folder);

// Raises EPublication with the system's reason unless a file can be created
// in folder (made when missing): a publication checks this before it copies
// anything. Leaves no file behind.
void CheckFolderWritable(const std::filesystem::path& folder);

// A file written beside its place, under its name with ".new" appended, and
// renamed into place once everything else has been written, so that a
// broken run leaves the file there whole. Written at once, so that a folder
// or disk that refuses it is found before anything else is done. Removed
// unless placed.
class TPendingFile {
 public:
  // Creates the folders up to path and writes bytes aside. Raises
  // EPublication with the system's reason.
  TPendingFile(std::filesystem::path path, std::string_view bytes);
  ~TPendingFile();
  TPendingFile(const TPendingFile&) = delete;
  TPendingFile& operator=(const TPendingFile&) = delete;

  // Renames the file into place; EPublication with the system's reason.
  void Place();

 private:
  std::filesystem::path path_;
  std::filesystem::path aside_;
  bool placed_ = false;
};

}  // namespace gs
