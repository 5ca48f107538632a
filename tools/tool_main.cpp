/*
 * Gives the tool's RunTool the arguments after the program name, as paths; RunTool's result is the
 * exit status.
 */
#include "tools/tool_main.h"

#ifdef _WIN32
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  SetConsoleOutputCP(CP_UTF8);  // the tools print UTF-8
  return RunTool(std::vector<std::filesystem::path>(argv + 1, argv + argc));
}
#else
int main(int argc, char** argv) { return RunTool(std::vector<std::filesystem::path>(argv + 1, argv + argc)); }
#endif
