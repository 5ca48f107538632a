// The entry of the command-line tools. Each tool defines RunTool; the entry
// hands it the command line's arguments as paths, from the wide command line
// on Windows, so that any file name and text reaches the tool unchanged.
#pragma once

#include <filesystem>
#include <vector>

// The tool's work; its result is the exit status.
int RunTool(const std::vector<std::filesystem::path>& arguments);
