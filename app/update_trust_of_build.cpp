#include "app/update_trust_of_build.h"

#include "app/build_settings.h"
#include "app/publisher_key_setting.h"
#include "run/fingerprint_trust.h"
#include "run/signed_trust.h"

namespace gs {

std::unique_ptr<TUpdateTrust> UpdateTrustOfBuild(const TRunServices& services) {
  if (kSignedUpdates) return std::make_unique<TSignedTrust>(services, kPublisherKeyPem, kServiceSiteUrl);
  return std::make_unique<TFingerprintTrust>(services.files);
}

TRunSettings RunSettingsOfBuild() { return {kUpdateBaseUrl, kServiceSiteUrl}; }

}  // namespace gs
