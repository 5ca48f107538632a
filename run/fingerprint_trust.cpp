#include "run/fingerprint_trust.h"

#include <cstdint>
#include <limits>

#include "update_info/update_script_lines.h"

namespace gs {

std::optional<std::vector<std::string>> TFingerprintTrust::LoadLines(const std::wstring& path, const std::string&) {
  return UpdateScriptLines(*files_.Read(path, std::numeric_limits<uint64_t>::max()));
}

bool TFingerprintTrust::DownloadIsCurrent(const std::wstring& local, const std::string&,
                                          const std::string& fingerprint) {
  return files_.Fingerprint(local) == fingerprint;
}

bool TFingerprintTrust::StartFileMatches(const std::wstring& path, const TUpdateCommand& command) {
  return files_.Fingerprint(path) == command.fingerprint;
}

}  // namespace gs
