// publish_upinfo: writes the update information file for a folder of game
// files, for publishers. Old game starters read its DLD, OPN and MSG lines;
// those built with the publisher's key also check its SUM, VER, FOR and EXP
// lines and its signature, made afterwards with
//   openssl dgst -sha256 -sign key.pem -out upinfo.txt.sig upinfo.txt
//
//   publish_upinfo --files DIR --base-url URL --update-base-url BASE [--update-base-url BASE ...]
//                  --start NAME --serial N [--expires-in-days DAYS] [--message TEXT] [--output FILE]
//                  [--content-addressed OUTDIR] [--allow-lower-serial] [--no-chunk-index]
//   publish_upinfo --check --key PUBLIC.pem --update-base-url BASE [--update-base-url BASE ...]
//                  (--tree OUTDIR | --files DIR --info FILE) [--info FILE] [--signature SIG] [--base-url URL]
//                  [--published OLD]
//
// DIR's files (subfolders included) are to be served under URL, a file
// DIR/a/b.dat as URL/a/b.dat. With OUTDIR the tool also copies every file to
// OUTDIR/files/<H>/<name>, H being the first 16 hexadecimal digits (lower
// case) of its SHA-256 and name its own file name (in Shift-JIS, the bytes
// a game starter asks a server for), and the DLD lines name
// URL/<H>/<name>: URL is then where OUTDIR/files is served. The bytes behind
// such an address never change, so it may be cached for good; the update
// information file is still written to FILE, for a short cache lifetime.
// BASE is the update server base address that the game starters are built
// with (GS_UPDATE_BASE_URL, such as http://update.example.com): the file is
// for them only. Give it twice while moving servers, the old address and
// the new. NAME is the program to start, as a path inside DIR; N is the
// publication's serial, higher than every earlier one (a date such as
// 20261215 works). With DAYS the file expires that many days after today
// (UTC); publish a new one well before. FILE defaults to upinfo.txt; the
// folders up to it are made, and when it exists its serial must not be above
// N (unless --allow-lower-serial), since game starters that accepted that
// file refuse every lower serial. FILE is written before any file is copied,
// so that a folder or disk that refuses it stops the run at once. Texts are
// UTF-8 on the command line and Shift-JIS in the file.
//
// Every file of 1 MiB or more gets a chunk index, NAME.gschunks, and a CHK
// line after its DLD line, by which game starters that have an old version
// fetch only the chunks that changed: with OUTDIR in OUTDIR/files/<H of
// the index>/NAME.gschunks, served at URL/<H>/NAME.gschunks; without it
// beside FILE, served beside the update information file
// (BASE/qzd/updates/1.0/NAME.gschunks, the first BASE given). The server
// must answer single byte ranges of the game files and must not compress
// them. --no-chunk-index writes none.
//
// --check checks an upload as game starters built with the key PUBLIC.pem
// and the base address BASE will: OUTDIR's qzd/updates/1.0/upinfo.txt (or
// FILE) with its signature SIG (FILE.sig unless given), and the files its
// DLD lines name, found in OUTDIR/files (or DIR) by their URLs: below URL
// when given, else by the URL's last two path segments (the last one in
// DIR). With OLD, the update information the players have now, its serial
// must not be above the upload's. It prints every finding with its line and
// exits with 3 when a game starter would refuse anything.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/system/shift_jis_text.h"
#include "core/system/whole_file.h"
#include "core/text.h"
#include "signing/publisher_key.h"
#include "tools/publish_upinfo/earlier_publication.h"
#include "tools/publish_upinfo/output_file.h"
#include "tools/publish_upinfo/update_information_writer.h"
#include "tools/publish_upinfo/upload_check.h"
#include "tools/publish_upinfo/upload_tree.h"
#include "update_info/update_information_address.h"

#include "tools/tool_main.h"

namespace {

constexpr int kPublicationError = 1;
constexpr int kUsageError = 2;
constexpr int kUploadRefused = 3;
constexpr char kUsage[] =
    "usage: publish_upinfo --files DIR --base-url URL --update-base-url BASE [--update-base-url BASE ...]\n"
    "                      --start NAME --serial N [--expires-in-days DAYS] [--message TEXT] [--output FILE]\n"
    "                      [--content-addressed OUTDIR] [--allow-lower-serial] [--no-chunk-index]\n"
    "       publish_upinfo --check --key PUBLIC.pem --update-base-url BASE [--update-base-url BASE ...]\n"
    "                      (--tree OUTDIR | --files DIR --info FILE) [--info FILE] [--signature SIG] [--base-url URL]\n"
    "                      [--published OLD]\n"
    "  URL is where DIR is served, or with --content-addressed where OUTDIR/files is served:\n"
    "  each file is copied to OUTDIR/files/<first 16 hex digits of its SHA-256>/<its name in Shift-JIS>.\n"
    "  --check checks OUTDIR/qzd/updates/1.0/upinfo.txt (or FILE), its signature (SIG, else FILE.sig) and\n"
    "  its files as game starters built with PUBLIC.pem and BASE will; exit status 3 when they would refuse.\n";
// A file valid for longer is better published without an expiry.
constexpr uint64_t kMaxDaysValid = 36500;

const std::set<std::string> kValueOptions = {
    "--files", "--base-url", "--update-base-url", "--start", "--serial", "--message", "--output", "--expires-in-days",
    "--content-addressed", "--key", "--tree", "--info", "--signature", "--published"};
const std::set<std::string> kFlagOptions = {"--check", "--allow-lower-serial", "--no-chunk-index"};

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

int UsageError() {
  std::fputs(kUsage, stderr);
  return kUsageError;
}

// Every value of each option in order; an option other than
// --update-base-url takes its last one. A flag has one empty value.
class TOptions {
 public:
  // False for an unknown option or one without its value.
  bool Read(const std::vector<std::filesystem::path>& arguments) {
    for (size_t i = 0; i < arguments.size(); ++i) {
      const std::string name = Utf8(arguments[i]);
      if (kFlagOptions.count(name)) {
        values_[name].emplace_back();
      } else if (kValueOptions.count(name) && i + 1 < arguments.size()) {
        values_[name].push_back(arguments[++i]);
      } else {
        return false;
      }
    }
    return true;
  }

  bool Has(const std::string& name) const { return values_.count(name) > 0; }
  const std::filesystem::path& Last(const std::string& name) const { return values_.at(name).back(); }
  std::string LastText(const std::string& name) const { return Has(name) ? Utf8(Last(name)) : std::string(); }
  std::vector<std::string> Texts(const std::string& name) const {
    return Has(name) ? Utf8All(values_.at(name)) : std::vector<std::string>();
  }
  bool HasAll(std::initializer_list<const char*> names) const {
    return std::all_of(names.begin(), names.end(), [this](const char* name) { return Has(name); });
  }

 private:
  std::map<std::string, std::vector<std::filesystem::path>> values_;
};

void PrintAdvice(const gs::TPublished& published) {
  for (const std::string& warning : published.warnings) {
    std::fprintf(stderr, "publish_upinfo: warning: %s\n", warning.c_str());
  }
  for (const std::string& note : published.notes) std::fprintf(stderr, "publish_upinfo: note: %s\n", note.c_str());
}

// Publishes: the files first, so that no update information names a file
// that is not in the tree yet; the update information written aside before
// them, so that a folder or disk that refuses it stops the run before any
// copy, and renamed into place after them.
int PublishUpload(const TOptions& options, const gs::TPublication& publication, const std::filesystem::path& output) {
  const std::filesystem::path tree = publication.content_addressed ? options.Last("--content-addressed") : "";
  gs::TPlacement placement;
  std::vector<gs::TChunkIndexFile> published_indexes;
  try {
    gs::CheckSerialNotLower(output, publication.serial, options.Has("--allow-lower-serial"));
    const gs::TPublished published = gs::Publish(publication);
    PrintAdvice(published);
    gs::TPendingFile information(output, published.text);
    if (publication.content_addressed) {
      gs::CheckFolderWritable(tree / "files");
      placement = gs::PlaceUploadFiles(tree, published.uploads);
    }
    gs::PlaceChunkIndexes(publication.content_addressed ? tree : output.parent_path(), published.chunk_indexes);
    published_indexes = published.chunk_indexes;
    information.Place();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "publish_upinfo: %s\n", error.what());
    return kPublicationError;
  }
  if (!published_indexes.empty()) {
    std::printf("wrote %zu chunk index(es)%s\n", published_indexes.size(),
                publication.content_addressed ? " into the tree" : ", to be served beside the update information");
  }
  if (publication.content_addressed) {
    std::printf("placed the files in %s: %llu copied, %llu already there\n", Utf8(tree / "files").c_str(),
                static_cast<unsigned long long>(placement.copied), static_cast<unsigned long long>(placement.kept));
  }
  std::printf("wrote %s; sign it with:\n  openssl dgst -sha256 -sign key.pem -out %s.sig %s\n", Utf8(output).c_str(),
              Utf8(output).c_str(), Utf8(output).c_str());
  std::printf("then check the upload with:\n  publish_upinfo --check --key public.pem --update-base-url BASE %s\n",
              publication.content_addressed ? ("--tree " + Utf8(tree)).c_str()
                                            : ("--files DIR --info " + Utf8(output)).c_str());
  return 0;
}

int RunPublication(const TOptions& options) {
  if (!options.HasAll({"--files", "--base-url", "--update-base-url", "--start", "--serial"})) return UsageError();
  const std::optional<uint64_t> serial = gs::DecimalNumber(options.LastText("--serial"));
  if (!serial) {
    std::fputs("publish_upinfo: the serial must be decimal digits\n", stderr);
    return kUsageError;
  }
  std::optional<std::chrono::year_month_day> last_valid_day;
  if (options.Has("--expires-in-days")) {
    const std::optional<uint64_t> days = gs::DecimalNumber(options.LastText("--expires-in-days"));
    if (!days || *days < 1 || *days > kMaxDaysValid) {
      std::fprintf(stderr, "publish_upinfo: --expires-in-days must be a number of days from 1 to %llu\n",
                   static_cast<unsigned long long>(kMaxDaysValid));
      return kUsageError;
    }
    last_valid_day = gs::LastValidDay(UtcToday(), std::chrono::days(static_cast<int>(*days)));
  }
  const std::filesystem::path output = options.Has("--output") ? options.Last("--output") : "upinfo.txt";
  const bool content_addressed = options.Has("--content-addressed");
  if (content_addressed) {
    const std::filesystem::path& tree = options.Last("--content-addressed");
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(tree, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
      std::fprintf(stderr, "publish_upinfo: --content-addressed names %s, which is no folder\n", Utf8(tree).c_str());
      return kUsageError;
    }
  }
  return PublishUpload(
      options,
      {options.Last("--files"), options.LastText("--base-url"), options.LastText("--start"),
       options.LastText("--message"), *serial, options.Texts("--update-base-url"), last_valid_day, content_addressed,
       !options.Has("--no-chunk-index")},
      output);
}

// A file the check reads; nullopt, after saying why, when it cannot.
std::optional<std::string> ReadInput(const std::filesystem::path& path, const char* what) {
  try {
    return gs::ReadWholeFile(path);
  } catch (const gs::Exception& error) {
    std::error_code ignored;
    std::fprintf(stderr, "publish_upinfo: cannot read %s %s: %s\n", what, Utf8(path).c_str(),
                 std::filesystem::exists(path, ignored) ? error.what() : "there is no such file");
    return std::nullopt;
  }
}

void PrintFindings(const std::filesystem::path& information, const std::vector<gs::TFinding>& findings) {
  size_t errors = 0;
  size_t shown_line = 0;  // the line last shown, not shown again for the next finding
  for (const gs::TFinding& finding : findings) {
    const bool error = finding.kind == gs::TFindingKind::Error;
    errors += error ? 1 : 0;
    const std::string where = finding.line > 0 ? ":" + std::to_string(finding.line) : "";
    std::printf("%s%s: %s: %s\n", Utf8(information).c_str(), where.c_str(), error ? "error" : "warning",
                finding.text.c_str());
    if (finding.line != shown_line && !finding.line_text.empty()) std::printf("    %s\n", finding.line_text.c_str());
    shown_line = finding.line;
  }
  if (errors > 0) {
    std::printf("%zu error(s), %zu warning(s): game starters built with the key would refuse this upload\n", errors,
                findings.size() - errors);
  } else {
    std::printf("no errors, %zu warning(s): game starters built with the key take this upload\n", findings.size());
  }
}

// Reads the key, the update information file and its signature into
// upload; the exit status when one cannot be read or the key is none, else 0.
int ReadCheckedFiles(const TOptions& options, const std::filesystem::path& information, gs::TUploadToCheck& upload) {
  const std::optional<std::string> key = ReadInput(options.Last("--key"), "the key");
  const std::optional<std::string> text = ReadInput(information, "the update information file");
  if (!key || !text) return kPublicationError;
  if (!gs::P256KeyOfPem(*key)) {
    std::fputs("publish_upinfo: --key names no P-256 public key in PEM form (as openssl ec -pubout writes it)\n",
               stderr);
    return kUsageError;
  }
  upload.public_key_pem = *key;
  upload.information = *text;
  std::filesystem::path signature = information;
  signature += ".sig";
  if (options.Has("--signature")) signature = options.Last("--signature");
  if (options.Has("--published")) {
    upload.published_information = ReadInput(options.Last("--published"), "the published update information");
    if (!upload.published_information) return kPublicationError;
  }
  // A missing signature is a finding: the game starters refuse the file.
  std::error_code error;
  if (std::filesystem::exists(signature, error)) {
    upload.signature = ReadInput(signature, "the signature");
    if (!upload.signature) return kPublicationError;
  }
  return 0;
}

int RunCheck(const TOptions& options) {
  const bool tree = options.Has("--tree");
  if (!options.HasAll({"--key", "--update-base-url"}) || tree == options.Has("--files") ||
      (!tree && !options.Has("--info"))) {
    return UsageError();
  }
  const std::filesystem::path information =
      options.Has("--info")
          ? options.Last("--info")
          : options.Last("--tree") / std::filesystem::path(gs::kUpdateInformationPath).relative_path();
  gs::TUploadToCheck upload;
  if (const int status = ReadCheckedFiles(options, information, upload)) return status;
  upload.update_base_urls = options.Texts("--update-base-url");
  // The DLD lines hold their URLs in Shift-JIS.
  const std::optional<std::string> base_url = gs::ShiftJisOfUtf8(options.LastText("--base-url"));
  upload.files = {tree ? options.Last("--tree") : options.Last("--files"), tree, base_url.value_or("")};
  while (upload.files.base_url.ends_with('/')) upload.files.base_url.pop_back();
  upload.today = std::chrono::year_month_day(UtcToday());
  const std::vector<gs::TFinding> findings = gs::CheckUpload(upload);
  PrintFindings(information, findings);
  return gs::HasErrors(findings) ? kUploadRefused : 0;
}

}  // namespace

int RunTool(const std::vector<std::filesystem::path>& arguments) {
  TOptions options;
  if (!options.Read(arguments)) return UsageError();
  return options.Has("--check") ? RunCheck(options) : RunPublication(options);
}
