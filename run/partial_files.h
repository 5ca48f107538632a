// The partial files of download lines: a body that broke off is kept beside
// its local file, under a name that belongs to its URL (never the local
// file's own name), until a later try continues it. Beside each one a small
// description file tells what a later try needs:
//
//   game starter partial download 1
//   url <the URL, as the line gives it>
//   total <the body's whole length in bytes, or ->
//   validator <a strong ETag or Last-Modified value, or ->
//   delta <the chunk index's SHA-256, 64 hex digits>
//
// lines ended by CR LF; the last line only for a file built from the local
// file's chunks and the pieces fetched, from its start up to the partial
// file's size. Whatever else a file holds, it describes nothing and
// its partial file is started afresh.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "httpcli/byte_ranges.h"

namespace gs {

// "~gs_<16 hex digits of the URL's SHA-1>.partial": one name per URL, so
// that however a program ends it leaves at most one partial file per URL.
std::wstring PartialFileName(const std::string& url);
// The partial file of url beside local, a full path of the work folder.
std::wstring PartialFilePath(const std::wstring& local, const std::string& url);
// The partial file's name with ".info" after it.
std::wstring PartialInfoName(const std::wstring& partial_name);
// The partial file's name of a description's name.
std::wstring PartialOfInfoName(const std::wstring& info_name);
// Far more than any description: a larger file is none.
inline constexpr uint64_t kMaxPartialInfoBytes = 64 * 1024;

struct TPartialInfo {
  std::string url;
  TResumeFacts facts;
  // A file built from chunks: the SHA-256 (hex digits) of the index it is
  // built by.
  std::optional<std::string> delta_index;

  bool operator==(const TPartialInfo&) const = default;
};

std::string PartialInfoText(const TPartialInfo& info);
// nullopt for a text that is not exactly such a description.
std::optional<TPartialInfo> ParsePartialInfo(std::string_view text);

// The files of the work folder that downloads leave behind.
enum class TLeftoverKind {
  kNone,            // no file of the downloads
  kPartial,         // a partial file
  kPartialInfo,     // the description of a partial file
  kOldTemporary,    // "~gs…​.tmp": a body or a record that a program ended
                    // while writing it, under a name of its own
};
TLeftoverKind LeftoverKindOf(std::wstring_view name);

// A partial file stays after a run only while a line of the current update
// information names its URL, its description belongs to it and it was last
// written within a week (times in file time units).
inline constexpr int64_t kPartialFileLifetimeSeconds = 7 * 24 * 3600;
bool PartialFileStays(const std::wstring& name, const std::optional<TPartialInfo>& info, int64_t last_write_time,
                      int64_t now, const std::vector<std::string>& named_urls);

}  // namespace gs
