// What one line of the update information file asks for: its command word and
// the fields of its argument.
#pragma once

#include <string>
#include <string_view>

namespace gs {

inline constexpr char kMessageCommandWord[] = "MSG";
inline constexpr char kDownloadCommandWord[] = "DLD";
inline constexpr char kStartCommandWord[] = "OPN";

enum class TCommandKind {
  None,      // blank line, or a command word that is none of the three: passed over
  Message,   // "MSG": show argument to the user and log it
  Download,  // "DLD": fetch the URL in field unless the local copy has fingerprint
  Start,     // "OPN": start the work folder's file named by field if its fingerprint matches
};

struct TUpdateCommand {
  TCommandKind kind = TCommandKind::None;
  std::string word;         // command word, upper-cased; empty for a blank line
  std::string argument;     // everything after the line's first TAB
  std::string field;        // Download, Start: the argument before its first TAB (URL, file name)
  std::string fingerprint;  // Download, Start: the argument after its first TAB
};

// Reads one line as it stands in the script: trimmed at both ends, divided at
// its first TAB into command word and argument, the word upper-cased and
// matched exactly. The argument of a download or start command is divided
// again at its first TAB; no field is trimmed by itself.
TUpdateCommand ParseUpdateCommand(std::string_view line);

}  // namespace gs
