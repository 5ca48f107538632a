// publish_upinfo: writes the update information file for a folder of game
// files, for publishers. Old game starters read its DLD, OPN and MSG lines;
// those built with the publisher's key also check its SUM and VER lines and
// its signature, made afterwards with
//   openssl dgst -sha256 -sign key.pem -out upinfo.txt.sig upinfo.txt
//
//   publish_upinfo --files DIR --base-url URL --start NAME --serial N
//                  [--message TEXT] [--output FILE]
//
// DIR's files (subfolders included) are to be served under URL, a file
// DIR/a/b.dat as URL/a/b.dat; NAME is the program to start, as a path inside
// DIR; N is the publication's serial, higher than every earlier one (a date
// such as 20261215 works). FILE defaults to upinfo.txt. Texts are UTF-8 on
// the command line and Shift-JIS in the file.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/text.h"
#include "tools/publish_upinfo/update_information_writer.h"

#include "tools/tool_main.h"

namespace {

constexpr int kUsageError = 2;
constexpr char kUsage[] =
    "usage: publish_upinfo --files DIR --base-url URL --start NAME --serial N [--message TEXT] [--output FILE]\n";

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

int RunTool(const std::vector<std::filesystem::path>& arguments) {
  std::map<std::string, std::filesystem::path> options;
  for (size_t i = 0; i < arguments.size(); i += 2) {
    const std::string name = Utf8(arguments[i]);
    static const char* const kNames[] = {"--files", "--base-url", "--start", "--serial", "--message", "--output"};
    if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames) || i + 1 >= arguments.size()) {
      std::fputs(kUsage, stderr);
      return kUsageError;
    }
    options[name] = arguments[i + 1];
  }
  for (const char* required : {"--files", "--base-url", "--start", "--serial"}) {
    if (!options.count(required)) {
      std::fputs(kUsage, stderr);
      return kUsageError;
    }
  }
  const std::optional<uint64_t> serial = gs::DecimalNumber(Utf8(options["--serial"]));
  if (!serial) {
    std::fputs("publish_upinfo: the serial must be decimal digits\n", stderr);
    return kUsageError;
  }
  const std::filesystem::path output = options.count("--output") ? options["--output"] : "upinfo.txt";
  try {
    const std::string text = gs::WriteUpdateInformation(
        {options["--files"], Utf8(options["--base-url"]), Utf8(options["--start"]),
         options.count("--message") ? Utf8(options["--message"]) : std::string(), *serial});
    // Written aside and renamed, so that a failed run leaves no half file.
    std::filesystem::path temporary = output;
    temporary += ".new";
    {
      std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
      file.write(text.data(), static_cast<std::streamsize>(text.size()));
      file.close();
      if (!file) throw gs::EPublication("cannot write " + Utf8(temporary));
    }
    std::filesystem::rename(temporary, output);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "publish_upinfo: %s\n", error.what());
    return 1;
  }
  std::printf("wrote %s; sign it with:\n  openssl dgst -sha256 -sign key.pem -out %s.sig %s\n", Utf8(output).c_str(),
              Utf8(output).c_str(), Utf8(output).c_str());
  return 0;
}
