// Reading a whole file into memory, for files the program reads as a text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace gs {

// The file's bytes, all of them. The file is opened for reading while other
// programs may read it too but not write it. Raises EFOpenError with the name
// as given when the file cannot be opened (a folder included), EInOutError
// when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& name);

// The same for a file that must be small: nullopt as soon as it turns out to
// hold more than max_size bytes, so that a file that is no such file is never
// taken into memory.
std::optional<std::string> ReadWholeFileUpTo(const std::filesystem::path& name, uint64_t max_size);

}  // namespace gs
