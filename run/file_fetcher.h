// One transfer of a URL into a file of the work folder, as the update run
// asks for it. The window program implements it with its HTTP client, while
// the status label and the abort button follow the transfer.
#pragma once

#include <optional>
#include <string>

#include "digest/file_digests.h"

#include "update_info/content_check_stream.h"

namespace gs {

class TFileFetcher {
 public:
  virtual ~TFileFetcher() = default;

  // Fetches url and puts its body in place of the file local (a full path of
  // the work folder, already checked to name a file there). The digests of
  // the body written when a whole answer with a 2xx status arrived, passed
  // check (when one is given) and replaced the file: its size, and its SHA-1
  // or, with an exact check, the SHA-256 it was checked by. nullopt
  // otherwise, with the failure shown to the player and local as it was.
  // Raises EFCreateError, before anything has changed, when local cannot be
  // written.
  virtual std::optional<TFileDigests> Fetch(const std::string& url, const std::wstring& local,
                                            const TBodyCheck* check) = 0;
};

}  // namespace gs
