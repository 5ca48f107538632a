// publish_upinfo: writes the update information file for a folder of game
// files, for publishers. Old game starters read its DLD, OPN and MSG lines;
// those built with the publisher's key also check its SUM, VER, FOR and EXP
// lines and its signature, made afterwards with
//   openssl dgst -sha256 -sign key.pem -out upinfo.txt.sig upinfo.txt
//
//   publish_upinfo --files DIR --base-url URL --update-base-url BASE [--update-base-url BASE ...]
//                  --start NAME --serial N [--expires-in-days DAYS] [--message TEXT] [--output FILE]
//                  [--content-addressed OUTDIR]
//
// DIR's files (subfolders included) are to be served under URL, a file
// DIR/a/b.dat as URL/a/b.dat. With OUTDIR the tool also copies every file to
// OUTDIR/files/<H>/<name>, H being the first 16 hexadecimal digits (lower
// case) of its SHA-256 and name its own file name, and the DLD lines name
// URL/<H>/<name>: URL is then where OUTDIR/files is served. The bytes behind
// such an address never change, so it may be cached for good; the update
// information file is still written to FILE, for a short cache lifetime.
// BASE is the update server base address that the game starters are built
// with (GS_UPDATE_BASE_URL, such as http://update.example.com): the file is
// for them only. Give it twice while moving servers, the old address and
// the new. NAME is the program to start, as a path inside DIR; N is the
// publication's serial, higher than every earlier one (a date such as
// 20261215 works). With DAYS the file expires that many days after today
// (UTC); publish a new one well before. FILE defaults to upinfo.txt. Texts are UTF-8 on the command line and
// Shift-JIS in the file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/text.h"
#include "tools/publish_upinfo/update_information_writer.h"
#include "tools/publish_upinfo/upload_tree.h"

#include "tools/tool_main.h"

namespace {

constexpr int kUsageError = 2;
constexpr char kUsage[] =
    "usage: publish_upinfo --files DIR --base-url URL --update-base-url BASE [--update-base-url BASE ...]\n"
    "                      --start NAME --serial N [--expires-in-days DAYS] [--message TEXT] [--output FILE]\n"
    "                      [--content-addressed OUTDIR]\n"
    "  URL is where DIR is served, or with --content-addressed where OUTDIR/files is served:\n"
    "  each file is copied to OUTDIR/files/<first 16 hex digits of its SHA-256>/<its name>.\n";
// A file valid for longer is better published without an expiry.
constexpr uint64_t kMaxDaysValid = 36500;

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::vector<std::string> Utf8All(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::string> texts;
  for (const std::filesystem::path& path : paths) texts.push_back(Utf8(path));
  return texts;
}

std::chrono::sys_days UtcToday() { return std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()); }

}  // namespace

int RunTool(const std::vector<std::filesystem::path>& arguments) {
  // Every value of each option in order; an option other than
  // --update-base-url takes its last one.
  std::map<std::string, std::vector<std::filesystem::path>> options;
  for (size_t i = 0; i < arguments.size(); i += 2) {
    const std::string name = Utf8(arguments[i]);
    static const char* const kNames[] = {"--files",   "--base-url",        "--update-base-url",
                                         "--start",   "--serial",          "--message",
                                         "--output",  "--expires-in-days", "--content-addressed"};
    if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames) || i + 1 >= arguments.size()) {
      std::fputs(kUsage, stderr);
      return kUsageError;
    }
    options[name].push_back(arguments[i + 1]);
  }
  for (const char* required : {"--files", "--base-url", "--update-base-url", "--start", "--serial"}) {
    if (!options.count(required)) {
      std::fputs(kUsage, stderr);
      return kUsageError;
    }
  }
  const auto last = [&](const char* name) { return options[name].back(); };
  const std::optional<uint64_t> serial = gs::DecimalNumber(Utf8(last("--serial")));
  if (!serial) {
    std::fputs("publish_upinfo: the serial must be decimal digits\n", stderr);
    return kUsageError;
  }
  std::optional<std::chrono::year_month_day> last_valid_day;
  if (options.count("--expires-in-days")) {
    const std::optional<uint64_t> days = gs::DecimalNumber(Utf8(last("--expires-in-days")));
    if (!days || *days < 1 || *days > kMaxDaysValid) {
      std::fprintf(stderr, "publish_upinfo: --expires-in-days must be a number of days from 1 to %llu\n",
                   static_cast<unsigned long long>(kMaxDaysValid));
      return kUsageError;
    }
    last_valid_day = gs::LastValidDay(UtcToday(), std::chrono::days(static_cast<int>(*days)));
  }
  const std::filesystem::path output = options.count("--output") ? last("--output") : "upinfo.txt";
  const bool content_addressed = options.count("--content-addressed") > 0;
  const std::filesystem::path tree = content_addressed ? last("--content-addressed") : std::filesystem::path();
  if (content_addressed) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(tree, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
      std::fprintf(stderr, "publish_upinfo: --content-addressed names %s, which is no folder\n", Utf8(tree).c_str());
      return kUsageError;
    }
  }
  gs::TPlacement placement;
  try {
    const gs::TPublished published = gs::Publish(
        {last("--files"), Utf8(last("--base-url")), Utf8(last("--start")),
         options.count("--message") ? Utf8(last("--message")) : std::string(), *serial,
         Utf8All(options["--update-base-url"]), last_valid_day, content_addressed});
    // The files first, so that no update information names a file that is
    // not in the tree yet.
    if (content_addressed) placement = gs::PlaceUploadFiles(tree, published.uploads);
    const std::string& text = published.text;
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
  if (content_addressed) {
    std::printf("placed the files in %s: %llu copied, %llu already there\n", Utf8(tree / "files").c_str(),
                static_cast<unsigned long long>(placement.copied), static_cast<unsigned long long>(placement.kept));
  }
  std::printf("wrote %s; sign it with:\n  openssl dgst -sha256 -sign key.pem -out %s.sig %s\n", Utf8(output).c_str(),
              Utf8(output).c_str(), Utf8(output).c_str());
  return 0;
}
