// Reading a whole file into memory, for files the program reads as a text.
#pragma once

#include <filesystem>
#include <string>

namespace gs {

// The file's bytes, all of them. The file is opened for reading while other
// programs may read it too but not write it. Raises EFOpenError with the name
// as given when the file cannot be opened (a folder included), EInOutError
// when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& name);

}  // namespace gs
