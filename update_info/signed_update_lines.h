// The lines that signed update information adds for the game starters built
// with a publisher's key. Older game starters pass over them without a trace,
// their command words being unknown to them:
//   SUM<TAB>file name<TAB>size<TAB>SHA-256
//       the content that a download or start of that file must have: its
//       size as decimal digits and its SHA-256 as 64 hexadecimal digits
//       (either letter case). The file name is the one in the work folder:
//       a download line's last URL segment, a start line's file name field,
//       compared byte for byte with "/" read as "\".
//   VER<TAB>serial
//       the file's serial number, decimal digits; a later file has a higher
//       one.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/system/sha256.h"

namespace gs {

inline constexpr char kSumCommandWord[] = "SUM";
inline constexpr char kVersionCommandWord[] = "VER";

// What a file must be, exactly.
struct TExpectedContent {
  uint64_t size = 0;
  TSha256Digest sha256{};
};

struct TSignedUpdateLines {
  uint64_t serial = 0;
  // By file name as the work folder has it ("\" as the separator).
  std::map<std::string, TExpectedContent> contents;

  // The expected content of a file of the work folder; nullptr when none.
  const TExpectedContent* Find(std::string_view file_name) const;
};

// Why signed update information was refused: a text for the status log and
// the line (or file name) it is about, as bytes of the file; may be empty.
struct TSignedLinesFault {
  std::wstring text;
  std::string subject;
};

// Reads the SUM and VER lines of a signed update information file and checks
// that every file a download or start line names has a SUM line. On any fault
// gives nullopt and says why in fault: a missing or
// second VER line, a SUM or VER line that does not follow the form above, two
// SUM lines for one file that disagree, a download or start without its SUM
// line.
std::optional<TSignedUpdateLines> ReadSignedUpdateLines(const std::vector<std::string>& lines, TSignedLinesFault& fault);

// The name by which SUM lines know a file of the work folder: "/" becomes "\".
std::string SumFileName(std::string_view file_name);

}  // namespace gs
