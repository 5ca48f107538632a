// How one try of a download line's transfer ends, decided from what the
// transfer told: whether its file replaces the local file, is kept for the
// next try or is thrown away, and what the update run does next.
#pragma once

#include <cstdint>
#include <string>

#include "httpcli/byte_ranges.h"
#include "httpcli/transfer_outcome.h"
#include "run/file_fetcher.h"

namespace gs {

struct TTryFacts {
  // What the last answer's body was for the file; kNotTheFile when no
  // answer came.
  TAnswerBody body = TAnswerBody::kNotTheFile;
  // The get operation returned with the answer's whole body.
  bool whole_answer = false;
  // The body, with the kept bytes before it, passed the line's checks.
  bool content_fits = false;
  // A byte went past the size the body may have: not the file named.
  bool overflowed = false;
  // The disk refused a write.
  bool write_failed = false;
  // The player aborted, or the program was told to end.
  bool aborted = false;
  // The request lets a broken body be kept for a later try.
  bool keeps_parts = false;
  // A later try can ask for the rest: the length or a validator is known.
  bool can_continue = false;
  // Bytes of the file received in this try, and in the partial file now.
  int64_t bytes_added = 0;
  int64_t file_bytes = 0;
};

enum class TPartialFate {
  kCommit,   // complete and checked: it replaces the local file
  kKeep,     // stays for a later try
  kDiscard,  // removed with its description
};

struct TTryEnd {
  TFetchEnd end;
  TPartialFate fate;

  bool operator==(const TTryEnd&) const = default;
};

TTryEnd EndOfTry(const TTryFacts& facts);

// What the status label shows of a try that wrote no file: the transfer's
// failure or, for a whole body that is not the file its line names, the
// mismatch.
std::wstring TryFailureText(const TTransferOutcome& outcome, bool content_mismatch);

}  // namespace gs
