// How the update run decides what to believe: which update information it
// carries out, when a local file is the one its line names, what a
// download's body must be. A program built without a publisher's key trusts
// the fingerprints of the lines (TFingerprintTrust); one built with a key
// trusts only update information signed with it (TSignedTrust). The choice
// is made once, when the program starts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "digest/file_digests.h"
#include "update_info/content_check_stream.h"
#include "update_info/update_command.h"

namespace gs {

class TUpdateTrust {
 public:
  virtual ~TUpdateTrust() = default;

  // Forgets what the previous run's update information vouched for.
  virtual void BeginRun() = 0;
  // The lines of the update information file just fetched from url to
  // path, once it is trusted; nullopt when it is refused, after the reason
  // has been logged and the player told.
  virtual std::optional<std::vector<std::string>> LoadLines(const std::wstring& path, const std::string& url) = 0;
  // Whether the existing local file of a download line, whose digests are
  // local_digests, need not be fetched.
  virtual bool DownloadIsCurrent(const TFileDigests& local_digests, const std::string& url,
                                 const std::string& fingerprint) = 0;
  // What the body of a download line's transfer must be; nullopt for no check.
  virtual std::optional<TBodyCheck> DownloadCheck(const std::string& url) const = 0;
  // Whether a start line's file, whose digests are given, may be started.
  virtual bool StartFileMatches(const TFileDigests& digests, const TUpdateCommand& command) = 0;
  // The digests the trust decides by.
  virtual TDigestKinds DigestKinds() const = 0;
};

}  // namespace gs
