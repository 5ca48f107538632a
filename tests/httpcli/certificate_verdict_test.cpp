/*
 * Checks the sentence CertificateVerdict makes for the user from a chain's trust-error bits, a
 * policy error code and the host name. Nothing wrong gives an empty text, and so does a revocation
 * status that could only not be learned; anything else gives a sentence, a short reason and a hex
 * code. The trust bits choose the reason before the policy error, revocation outranking expiry,
 * and the code shown is the policy error when it belongs to that reason, or the chosen trust bit's
 * own value when it does not.
 */
#include "httpcli/certificate_verdict.h"

#include <gtest/gtest.h>

namespace gs {
namespace {

TEST(CertificateVerdict, NamesTheReasonForTheUser) {
  struct Case {
    const char* name;
    uint32_t trust_errors;
    uint32_t policy_error;
    const char* verdict;
  } cases[] = {
      {"trusted", 0, 0, ""},
      {"revocation lists out of reach", kTrustRevocationStatusUnknown | kTrustIsOfflineRevocation, 0, ""},
      {"policy: no revocation check", kTrustRevocationStatusUnknown, kNoRevocationCheck, ""},
      {"policy: revocation offline", kTrustIsOfflineRevocation, kRevocationOffline, ""},
      {"policy: revocation failure", kTrustRevocationStatusUnknown, kRevocationFailure, ""},
      {"untrusted root", kTrustIsUntrustedRoot, kCertUntrustedRoot,
       "certificate is not trusted (no trusted root, 0x800B0109)"},
      {"partial chain the policy let pass", kTrustIsPartialChain, 0,
       "certificate is not trusted (no trusted root, 0x00010000)"},
      {"expired", kTrustIsNotTimeValid, kCertExpired,
       "certificate has expired or is not yet valid (outside its validity, 0x800B0101)"},
      {"wrong host", 0, kCertNameMismatch, "certificate is not for host \"h.example\" (name mismatch, 0x800B010F)"},
      {"revoked", kTrustIsRevoked, kCertRevoked, "certificate has been revoked (revoked, 0x80092010)"},
      {"revoked and expired", kTrustIsRevoked | kTrustIsNotTimeValid, kCertExpired,
       "certificate has been revoked (revoked, 0x00000004)"},
      {"partial chain whose name the policy then refused", kTrustIsPartialChain, kCertNameMismatch,
       "certificate is not trusted (no trusted root, 0x00010000)"},
      {"revoked, status unknown elsewhere in the chain", kTrustIsRevoked | kTrustRevocationStatusUnknown, 0,
       "certificate has been revoked (revoked, 0x00000004)"},
      {"bad signature", kTrustIsNotSignatureValid, 0x80096004, "certificate is not valid (bad signature, 0x80096004)"},
      {"not for servers", kTrustIsNotValidForUsage, kCertWrongUsage,
       "certificate is not valid (not for servers, 0x800B0110)"},
      {"any other policy error", 0, 0x80070057, "certificate is not valid (rejected, 0x80070057)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The host name appears in the text only when the name does not match.
    EXPECT_EQ(CertificateVerdict(c.trust_errors, c.policy_error, "h.example"), c.verdict);
  }
}

}  // namespace
}  // namespace gs
