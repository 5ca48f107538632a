// How one transfer ended, decided by the client where it judges the bytes:
// the one result a caller acts on and shows, so that nobody has to read an
// abort or a cut-short body back out of a status code and a reason phrase.
#pragma once

#include <string>

namespace gs {

enum class TTransferEnd {
  kWholeBody,      // a 2xx answer whose body arrived whole: the file asked for
  kCutShort,       // the answer ended before its end: the connection closed or
                   // broke, a write failed, a relocation was refused
  kHttpStatus,     // the server answered with a status that is not 2xx (an
                   // error answer whether or not its body came whole)
  kClientFailure,  // the client's own failure on the way: lookup, connection,
                   // scheme, proxy, an answer it cannot read
  kAborted,        // aborted on request
};

struct TTransferOutcome {
  TTransferEnd end = TTransferEnd::kCutShort;
  // The last answer's status, or the client's own failure's; 0 when no
  // status line came.
  int status_code = 0;
  // The text that goes with the status code, as bytes (reason phrases may be
  // the server's own).
  std::string reason_phrase;
  // With kCutShort: why the answer is not whole, for the player.
  std::wstring cut_reason;

  bool operator==(const TTransferOutcome&) const = default;
};

}  // namespace gs
