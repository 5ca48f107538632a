/*
 * Trusts files without a publisher's key. LoadLines reads the update information file with no size
 * limit and splits it into script lines. Both file checks compare the SHA-1 fingerprint text with
 * the line's and ignore the URL.
 */
#include "run/fingerprint_trust.h"

#include <cstdint>
#include <limits>

#include "digest/fingerprint.h"
#include "update_info/update_script_lines.h"

namespace gs {

std::optional<std::vector<std::string>> TFingerprintTrust::LoadLines(const std::wstring& path, const std::string&) {
  return UpdateScriptLines(*files_.Read(path, std::numeric_limits<uint64_t>::max()));
}

namespace {

// This is false when no SHA-1 was computed. The text must match exactly, so any difference in form
// fails.
bool FingerprintIs(const TFileDigests& digests, const std::string& fingerprint) {
  return digests.sha1 && FingerprintText(*digests.sha1) == fingerprint;
}

}  // namespace

bool TFingerprintTrust::DownloadIsCurrent(const TFileDigests& local_digests, const std::string&,
                                          const std::string& fingerprint) {
  return FingerprintIs(local_digests, fingerprint);
}

bool TFingerprintTrust::StartFileMatches(const TFileDigests& digests, const TUpdateCommand& command) {
  return FingerprintIs(digests, command.fingerprint);
}

}  // namespace gs
