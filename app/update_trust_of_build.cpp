/*
 * Chooses the update trust from the build settings: signed trust with the built-in publisher key,
 * the run settings and a UTC date source, or fingerprint trust over the services' files alone.
 */
#include "app/update_trust_of_build.h"

#include <windows.h>

#include "app/build_settings.h"
#include "app/publisher_key_setting.h"
#include "run/fingerprint_trust.h"
#include "run/signed_trust.h"

namespace gs {
namespace {

// Today's date in UTC from the system clock; it is passed uncalled, so each call reads the clock
// anew.
std::chrono::year_month_day UtcToday() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  return {std::chrono::year(now.wYear), std::chrono::month(now.wMonth), std::chrono::day(now.wDay)};
}

}  // namespace

std::unique_ptr<TUpdateTrust> UpdateTrustOfBuild(const TRunServices& services) {
  if (kSignedUpdates) return std::make_unique<TSignedTrust>(services, RunSettingsOfBuild(), kPublisherKeyPem, UtcToday);
  return std::make_unique<TFingerprintTrust>(services.files);
}

TRunSettings RunSettingsOfBuild() { return {kUpdateBaseUrl, kServiceSiteUrl}; }

}  // namespace gs
