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
//   FOR<TAB>URL
//       the address of an update information file that this one is meant
//       for, byte for byte as a game starter requests it; at least one. A
//       file signed for one game or channel so cannot stand in for another's.
//   EXP<TAB>YYYYMMDD
//       the last day (UTC) on which the file is valid; at most one. Without
//       it the file does not expire.
// The CHK lines of chunk_index_lines.h are covered by the signature too.
#pragma once

#include <chrono>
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
inline constexpr char kForCommandWord[] = "FOR";
inline constexpr char kExpiryCommandWord[] = "EXP";

// What a file must be, exactly.
struct TExpectedContent {
  uint64_t size = 0;
  TSha256Digest sha256{};
};

struct TSignedUpdateLines {
  uint64_t serial = 0;
  // By file name as the work folder has it ("\" as the separator).
  std::map<std::string, TExpectedContent> contents;
  // The addresses of the FOR lines, as written.
  std::vector<std::string> for_urls;
  // The day of the EXP line, if there is one.
  std::optional<std::chrono::year_month_day> last_valid_day;

  // The expected content of a file of the work folder; nullptr when none.
  const TExpectedContent* Find(std::string_view file_name) const;
  // True when a FOR line names url exactly, letter case included.
  bool IsFor(std::string_view url) const;
};

// Why signed update information was refused: a text for the status log and
// the line (or file name) it is about, as bytes of the file; may be empty.
struct TSignedLinesFault {
  std::wstring text;
  std::string subject;
};

// Reads the SUM, VER, FOR and EXP lines of a signed update information file
// and checks that every file a download or start line names has a SUM line. On any fault
// gives nullopt and says why in fault: a missing or second VER line, no FOR
// line, a second EXP line, a SUM, VER or EXP line that does not follow the
// form above (an EXP day that no calendar has included), a CHK line that
// does not follow its form (chunk_index_lines.h), two SUM lines for
// one file that disagree, a download or start without its SUM line.
std::optional<TSignedUpdateLines> ReadSignedUpdateLines(const std::vector<std::string>& lines, TSignedLinesFault& fault);

// The name by which SUM lines know a file of the work folder: "/" becomes "\".
std::string SumFileName(std::string_view file_name);

}  // namespace gs
