#include "tools/publish_upinfo/update_information_writer.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "core/system/shift_jis_text.h"
#include "core/text.h"
#include "digest/file_digests.h"
#include "delta/chunk_index.h"
#include "delta/chunking_input.h"
#include "digest/fingerprint.h"
#include "tools/publish_upinfo/served_names.h"
#include "update_info/chunk_index_lines.h"
#include "update_info/line_text.h"
#include "update_info/local_names.h"
#include "update_info/signed_update_lines.h"
#include "update_info/update_command.h"
#include "update_info/update_information_address.h"
#include "update_info/update_script_lines.h"

namespace gs {
namespace {

// A name's device check looks at ASCII only: every other character just has
// to stay apart from it.
std::wstring AsciiOf(const std::string& name) {
  std::wstring wide;
  for (unsigned char byte : name) wide.push_back(byte < 0x80 ? static_cast<wchar_t>(byte) : L'\uFFFD');
  return wide;
}

struct TPublishedFile {
  std::filesystem::path relative;  // inside the publication's folder
  std::string url;                 // Shift-JIS
  std::string name;                // Shift-JIS, the name in the work folder
  TFileDigests digests;
  std::string chunk_index;         // the index's bytes; empty for none
  bool chunk_index_over_cap = false;
};

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

std::string ShiftJis(const std::string& utf8, const std::string& what) {
  const std::optional<std::string> bytes = ShiftJisOfUtf8(utf8);
  if (!bytes) throw EPublication(what + " has a character that Shift-JIS (code page 932) lacks: " + utf8);
  return *bytes;
}

// A path segment that every game starter reads back as written.
std::string UrlSegment(const std::string& utf8) {
  const std::string bytes = ShiftJis(utf8, "file name");
  for (size_t i = 0; i < bytes.size(); i += ShiftJisCharacterSize(bytes, i)) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (ShiftJisCharacterSize(bytes, i) == 2) continue;
    if (byte <= 32 || byte == 127 || std::string_view("\\:?#%").find(static_cast<char>(byte)) != std::string_view::npos) {
      throw EPublication("file name with a blank, control character or one of \\ : ? # %: " + utf8);
    }
  }
  return bytes;
}

// The name as Windows compares names of the work folder: A to Z as a to z.
// Only single bytes fold; the second byte of a double-byte character stays.
std::string FoldedName(const std::string& name) {
  std::string folded = name;
  for (size_t i = 0; i < folded.size(); i += ShiftJisCharacterSize(folded, i)) {
    if (ShiftJisCharacterSize(folded, i) == 1) folded[i] = LowerAscii(folded[i]);
  }
  return folded;
}

// The note that a file of a subfolder, such as example, lands in the game's
// folder itself.
std::string FlattenedNote(const std::filesystem::path& example) {
  return "game starters download every file into the game's folder itself, under its own name: subfolders are not "
         "kept (" + Utf8(example) + " lands as " + Utf8(example.filename()) + ")";
}

// Files that would land on one file of the work folder, all of them in one
// refusal.
class TNameOwners {
 public:
  void Add(const std::string& name, const std::filesystem::path& relative) {
    const auto [owner, added] = owners_.emplace(FoldedName(name), relative);
    if (!added) {
      clashes_ += "\n  " + Utf8(relative.filename()) + ": " + Utf8(owner->second) + " and " + Utf8(relative);
      if (example_.empty()) example_ = relative.has_parent_path() ? relative : owner->second;
    }
  }
  void RefuseClashes() const {
    if (clashes_.empty()) return;
    throw EPublication("two files would both be downloaded as the same file of the game's folder (letter case aside):" +
                       clashes_ + "\n" + FlattenedNote(example_) + "; rename one of each pair");
  }

 private:
  std::map<std::string, std::filesystem::path> owners_;  // folded name in the work folder -> path in the folder
  std::string clashes_;
  std::filesystem::path example_;  // a file of a subfolder among the clashes
};

std::string Line(std::initializer_list<std::string> fields) {
  std::string line;
  for (const std::string& field : fields) {
    if (!line.empty()) line += kTab;
    line += field;
  }
  if (line.size() > kMaxScriptLineBytes) {
    throw EPublication("line longer than " + std::to_string(kMaxScriptLineBytes) + " bytes: " + line.substr(0, 80));
  }
  return line + "\r\n";
}

// A game starter asks for its update information at an address made from its
// build setting and compares it with the FOR lines byte for byte, so an
// address that no build setting holds would lock every player out.
void CheckUpdateBaseUrl(const std::string& url) {
  if (std::any_of(url.begin(), url.end(), [](unsigned char byte) { return byte <= 32 || byte >= 127; })) {
    throw EPublication("update base URL with a blank, a control character or a character outside ASCII: " + url);
  }
  if (!url.empty() && url.back() == '/') {
    throw EPublication("update base URL with a slash at the end (write it as the game starter is built with): " + url);
  }
  const size_t host = url.find("://");
  const std::string scheme = LowerCase(url.substr(0, host));
  if (host == std::string::npos || (scheme != "http" && scheme != "https") || host + 3 == url.size()) {
    throw EPublication("update base URL without http:// or https:// and a host: " + url);
  }
}

// YYYYMMDD, the form of the EXP line.
std::string DayText(const std::chrono::year_month_day& day) {
  const int year = static_cast<int>(day.year());
  if (!day.ok() || year < 0 || year > 9999) throw EPublication("last valid day that is no date from the year 0 to 9999");
  char text[16];
  std::snprintf(text, sizeof(text), "%04d%02u%02u", year, static_cast<unsigned>(day.month()),
                static_cast<unsigned>(day.day()));
  return text;
}

// What a game starter built with the publisher's key checks before it
// carries out any line: the FOR lines for every update base address, in the
// order given, and the EXP line.
std::string ForAndExpiryLines(const TPublication& publication) {
  if (publication.update_base_urls.empty()) {
    throw EPublication("no update base URL: game starters built with the key would refuse the file");
  }
  std::string lines;
  for (const std::string& base : publication.update_base_urls) {
    CheckUpdateBaseUrl(base);
    lines += Line({kForCommandWord, UpdateInformationUrl(base)});
  }
  if (publication.last_valid_day) lines += Line({kExpiryCommandWord, DayText(*publication.last_valid_day)});
  return lines;
}

// The file's digests and, when it is large enough, its chunk index, from
// one read. An index that game starters would not take (over their cap,
// from data that the cut rule cuts short) is left out.
void ReadFile(TSecHash& sec_hash, const TPublication& publication, TPublishedFile& file) {
  const std::filesystem::path path = publication.folder / file.relative;
  std::error_code error;
  const uint64_t size = std::filesystem::file_size(path, error);
  if (!publication.chunk_indexes || error || size < kMinChunkIndexedFileBytes) {
    file.digests = ReadFileDigests(sec_hash, path);
    return;
  }
  TChunkingInput chunking;
  file.digests = ReadFileDigests(sec_hash, path, &chunking);
  const std::vector<TChunk> chunks = chunking.Finish();
  if (file.digests.size < kMinChunkIndexedFileBytes ||
      ChunkIndexBytes(chunks.size()) > ChunkIndexCap(file.digests.size)) {
    file.chunk_index_over_cap = file.digests.size >= kMinChunkIndexedFileBytes;
    return;
  }
  file.chunk_index = WriteChunkIndex(
      ChunkIndexOf(chunks, kDefaultChunkParameters, file.digests.size, *file.digests.sha256));
}

std::vector<TPublishedFile> PublishedFiles(const TPublication& publication, std::string& start_name) {
  if (!std::filesystem::is_directory(publication.folder)) {
    throw EPublication("no folder " + Utf8(publication.folder));
  }
  std::string base = ShiftJis(publication.base_url, "base URL");
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (base.empty() || base.find_first_of(std::string{kTab, '\r', '\n', ' '}) != std::string::npos) {
    throw EPublication("base URL empty or with a blank or control character");
  }

  std::vector<std::filesystem::path> relatives;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(publication.folder)) {
    if (entry.is_regular_file()) relatives.push_back(entry.path().lexically_relative(publication.folder));
  }
  std::sort(relatives.begin(), relatives.end(),
            [](const auto& a, const auto& b) { return a.generic_u8string() < b.generic_u8string(); });
  if (relatives.empty()) throw EPublication("no files in " + Utf8(publication.folder));

  // Every name first, so that a folder that cannot be published is refused
  // before a single file is read.
  std::vector<TPublishedFile> files;
  TNameOwners owners;
  for (const auto& relative : relatives) {
    TPublishedFile file;
    file.relative = relative;
    file.url = base;
    for (const auto& segment : relative) file.url += "/" + UrlSegment(Utf8(segment));
    file.name = UrlToFileName(file.url);
    if (IsReservedFileName(AsciiOf(file.name))) throw EPublication("file name that Windows keeps for a device: " + Utf8(relative));
    owners.Add(file.name, relative);
    if (Utf8(relative) == publication.start) start_name = file.name;
    files.push_back(std::move(file));
  }
  owners.RefuseClashes();
  if (start_name.empty()) throw EPublication("the program to start is not among the files: " + publication.start);
  TSecHash sec_hash;
  for (TPublishedFile& file : files) {
    ReadFile(sec_hash, publication, file);
    // The name stays the last segment, so the work folder gets the same file
    // from either address.
    if (publication.content_addressed) file.url = base + "/" + ContentFolderName(*file.digests.sha256) + "/" + file.name;
  }
  // The program comes last, right before its start, so that a run broken
  // off on the way never starts a program whose data is not yet in place.
  std::stable_partition(files.begin(), files.end(), [&](const TPublishedFile& file) { return file.name != start_name; });
  return files;
}

// Where names outside ASCII can be served, and how to bring them there.
std::string NameAdvice(bool content_addressed) {
  std::string advice =
      "names outside ASCII: object stores (Amazon S3, Google Cloud Storage, Azure Blob Storage) and some CDNs cannot "
      "hold Shift-JIS names and answer 404; serve such files from a web server (nginx, Apache on Linux) or give them "
      "ASCII names. ";
  if (!content_addressed) {
    return advice + "The files of --files carry this system's names: rename them on the server (convmv -f utf8 -t "
                    "cp932), or publish with --content-addressed, whose tree names them in Shift-JIS";
  }
  if (!FileNamesAreBytes()) {
    return advice + "The upload tree written here names them by their characters: on a Linux server rename them "
                    "to Shift-JIS (convmv -f utf8 -t cp932 -r --notest files)";
  }
  return advice + "The upload tree names them in Shift-JIS: upload it as it is (rsync, scp, tar), with no conversion "
                  "of names";
}

// A game starter asks for a name outside ASCII by its Shift-JIS bytes, which
// a server finds only under a file named by them.
std::vector<std::string> NameWarnings(const std::vector<TPublishedFile>& files, bool content_addressed) {
  std::vector<std::string> warnings;
  for (const TPublishedFile& file : files) {
    if (IsAsciiName(file.url)) continue;
    warnings.push_back(Utf8(file.relative) + " is asked for as " + RequestedPath(file.url) +
                       " (its Shift-JIS bytes): the server must hold it under a file named by those bytes");
  }
  if (!warnings.empty()) warnings.push_back(NameAdvice(content_addressed));
  return warnings;
}

// The file's CHK line and where its index goes.
std::string ChunkIndexLine(const TPublication& publication, const TPublishedFile& file,
                           std::vector<TChunkIndexFile>& indexes) {
  const TSha256Digest sha256 = Sha256Of(file.chunk_index);
  const std::string index_name = file.name + kChunkIndexSuffix;
  std::string url;
  std::filesystem::path target;
  if (publication.content_addressed) {
    std::string base = ShiftJis(publication.base_url, "base URL");
    while (!base.empty() && base.back() == '/') base.pop_back();
    url = base + "/" + ContentFolderName(sha256) + "/" + index_name;
    target = std::filesystem::path("files") / ContentFolderName(sha256) / ServedFileName(index_name);
  } else {
    const std::string information = UpdateInformationUrl(publication.update_base_urls.front());
    url = information.substr(0, information.rfind('/') + 1) + index_name;
    target = ServedFileName(index_name);
  }
  indexes.push_back({target, file.chunk_index});
  return Line({kChunkIndexCommandWord, file.name, url, HexText(sha256.data(), sha256.size())});
}

}  // namespace

std::string ContentFolderName(const TSha256Digest& sha256) { return HexText(sha256.data(), 8); }

std::chrono::year_month_day LastValidDay(std::chrono::sys_days today, std::chrono::days days) {
  return std::chrono::year_month_day{today + days};
}

TPublished Publish(const TPublication& publication) {
  if (publication.serial == 0) throw EPublication("the serial must be a number above 0");
  const std::string for_and_expiry = ForAndExpiryLines(publication);
  std::string start_name;
  const std::vector<TPublishedFile> files = PublishedFiles(publication, start_name);

  std::string text;
  if (!publication.message.empty()) {
    const std::string message = ShiftJis(publication.message, "message");
    if (message.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
      throw EPublication("the message must be one line");
    }
    text += Line({kMessageCommandWord, message});
  }
  text += Line({kVersionCommandWord, std::to_string(publication.serial)});
  text += for_and_expiry;
  for (const TPublishedFile& file : files) {
    text += Line({kSumCommandWord, file.name, std::to_string(file.digests.size),
                  HexText(file.digests.sha256->data(), file.digests.sha256->size())});
  }
  std::string start_fingerprint;
  std::vector<TChunkIndexFile> chunk_indexes;
  for (const TPublishedFile& file : files) {
    const std::string fingerprint = FingerprintText(*file.digests.sha1);
    text += Line({kDownloadCommandWord, file.url, fingerprint});
    if (!file.chunk_index.empty()) text += ChunkIndexLine(publication, file, chunk_indexes);
    if (file.name == start_name) start_fingerprint = fingerprint;
  }
  text += Line({kStartCommandWord, start_name, start_fingerprint});
  // The game starter stops the transfer of larger update information at the cap.
  if (text.size() > kMaxUpdateInformationBytes) throw EPublication("the update information would be larger than 1 MiB");

  TPublished published{std::move(text), {}, std::move(chunk_indexes), NameWarnings(files, publication.content_addressed),
                       {}};
  const auto in_subfolder = std::find_if(files.begin(), files.end(),
                                         [](const TPublishedFile& file) { return file.relative.has_parent_path(); });
  if (in_subfolder != files.end()) published.notes.push_back(FlattenedNote(in_subfolder->relative));
  for (const TPublishedFile& file : files) {
    if (!file.chunk_index_over_cap) continue;
    published.notes.push_back(Utf8(file.relative) + " gets no chunk index: its chunks are so short that the index "
                              "would be larger than game starters take; it is downloaded whole");
  }
  if (publication.content_addressed) {
    for (const TPublishedFile& file : files) {
      published.uploads.push_back({publication.folder / file.relative,
                                   std::filesystem::path("files") / ContentFolderName(*file.digests.sha256) /
                                       ServedFileName(file.name),
                                   file.digests});
    }
  }
  return published;
}

std::string WriteUpdateInformation(const TPublication& publication) { return Publish(publication).text; }

}  // namespace gs
