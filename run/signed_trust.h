// Trust in a program built with a publisher's key: update information counts
// only with a valid signature by that key and a serial not below the one
// accepted last, and every file is checked by the size and SHA-256 that its
// SUM line gives, in place of the 40-bit fingerprint. The checks run in this
// order: the signature is fetched, its form read, the key read, the
// signature checked over the file's bytes, then the SUM, VER, FOR and EXP
// lines read, then the FOR lines matched with the address the file was
// fetched from, then its EXP day with today, then the serial against the
// record of the work folder.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "run/run_services.h"
#include "run/update_trust.h"
#include "update_info/signed_update_lines.h"

namespace gs {

class TSignedTrust : public TUpdateTrust {
 public:
  // Today's date in UTC, by the system clock.
  using TUtcToday = std::function<std::chrono::year_month_day()>;

  // publisher_key_pem: the key the program is built with.
  TSignedTrust(const TRunServices& services, const TRunSettings& settings, std::string publisher_key_pem,
               TUtcToday utc_today);

  void BeginRun() override { signed_lines_.reset(); }
  std::optional<std::vector<std::string>> LoadLines(const std::wstring& path, const std::string& url) override;
  bool DownloadIsCurrent(const TFileDigests& local_digests, const std::string& url,
                         const std::string& fingerprint) override;
  std::optional<TBodyCheck> DownloadCheck(const std::string& url) const override;
  bool StartFileMatches(const TFileDigests& digests, const TUpdateCommand& command) override;
  TDigestKinds DigestKinds() const override { return {.sha256 = true}; }

 private:
  // Logs why the file is refused and shows box; gives nullopt.
  std::nullopt_t Refuse(const std::wstring& why, const std::wstring& box);
  // The same with the box that says the file could not be verified.
  std::nullopt_t RefuseUnverified(const std::wstring& why);
  // Fetches the signature of the update information file; false when none came.
  bool FetchSignature(const std::string& signature_url, const std::wstring& signature_file);
  // Why the signature in signature_file does not vouch for info; nullopt
  // when it does.
  std::optional<std::wstring> SignatureFault(const std::string& info, const std::wstring& signature_file);
  // The SUM, VER, FOR and EXP lines, once they hold for url today.
  std::optional<TSignedUpdateLines> ReadLinesFor(const std::vector<std::string>& lines, const std::string& url);
  // Whether serial is not below the one accepted last; records it when it
  // is higher.
  bool SerialAccepted(uint64_t serial);
  std::optional<uint64_t> ReadAcceptedSerial(const std::wstring& path);
  void RecordAcceptedSerial(const std::wstring& path, uint64_t serial);
  // Whether digests are those of exactly the expected content.
  static bool ContentMatches(const TFileDigests& digests, const TExpectedContent* expected);

  TRunServices services_;
  std::wstring service_site_url_;
  std::string publisher_key_pem_;
  TUtcToday utc_today_;
  // The SUM, VER, FOR and EXP lines of the run's update information, once
  // trusted.
  std::optional<TSignedUpdateLines> signed_lines_;
};

}  // namespace gs
