// The lines that name the chunk index of a download line's file, by which a
// game starter that has an old version of the file fetches only what
// changed:
//   CHK<TAB>file name<TAB>index URL<TAB>SHA-256 of the index
// The file name is the one in the work folder, as a SUM line names it (a
// download line's last URL segment, "/" read as "\"); the URL is http:// or
// https://; the SHA-256 is 64 hexadecimal digits (either letter case). An
// index whose bytes have another SHA-256 is not used. Older game starters
// pass over these lines without a trace, their command word being unknown
// to them, and the lines change nothing of what the other lines do.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/system/sha256.h"
#include "update_info/update_command.h"

namespace gs {

inline constexpr char kChunkIndexCommandWord[] = "CHK";

// Where a file's chunk index is and what it must be.
struct TChunkIndexSource {
  std::string url;  // as written in the line (Shift-JIS bytes)
  TSha256Digest sha256{};

  friend bool operator==(const TChunkIndexSource&, const TChunkIndexSource&) = default;
};

struct TChunkIndexLines {
  // By file name as the work folder has it ("\" as the separator).
  std::map<std::string, TChunkIndexSource> sources;

  // The chunk index of a file of the work folder (a download line's last
  // URL segment); nullptr when there is none to use.
  const TChunkIndexSource* Find(std::string_view file_name) const;
};

// The fields of one CHK line's command; nullopt when they do not follow the
// form above (name gets the file name as written, even then).
std::optional<TChunkIndexSource> ReadChunkIndexFields(const TUpdateCommand& command, std::string& name);

// The chunk indexes the CHK lines of an update information file name. A
// line that does not follow the form is not used (signed update
// information with such a line is refused as a whole, see
// signed_update_lines.h); two lines for one file that disagree leave that
// file without an index, the same line twice is one.
TChunkIndexLines ReadChunkIndexLines(const std::vector<std::string>& lines);

}  // namespace gs
