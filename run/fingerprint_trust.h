// Trust in a program built without a publisher's key: the update information
// file is taken as it comes, and a file is the one its line names when its
// fingerprint equals the line's, as exact text.
#pragma once

#include "run/update_trust.h"
#include "run/work_files.h"

namespace gs {

class TFingerprintTrust : public TUpdateTrust {
 public:
  explicit TFingerprintTrust(TWorkFiles& files) : files_(files) {}

  void BeginRun() override {}
  // Raises EFOpenError when the file cannot be opened.
  std::optional<std::vector<std::string>> LoadLines(const std::wstring& path, const std::string& url) override;
  bool DownloadIsCurrent(const TFileDigests& local_digests, const std::string& url,
                         const std::string& fingerprint) override;
  std::optional<TBodyCheck> DownloadCheck(const std::string&) const override { return std::nullopt; }
  bool StartFileMatches(const TFileDigests& digests, const TUpdateCommand& command) override;
  TDigestKinds DigestKinds() const override { return {.sha1 = true}; }

 private:
  TWorkFiles& files_;
};

}  // namespace gs
