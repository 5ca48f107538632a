/*
 * Turns the chain's error bits and the policy error into one reason for the user. Findings are
 * tested from gravest to mildest, and the first match wins. Revocation that could not be checked
 * is cleared from both inputs before any test. Each reason ends with a detail naming the finding
 * and a hex code.
 */
#include "httpcli/certificate_verdict.h"

#include <cstdio>

namespace gs {
namespace {

// Both bits stand for revocation that could not be checked, and they are masked out of the chain
// errors below.
constexpr uint32_t kRevocationUnknown = kTrustRevocationStatusUnknown | kTrustIsOfflineRevocation;

std::string Hex(uint32_t value) {
  char text[11];
  // "0x", eight hex digits and the terminator exactly fill the 11 characters.
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(value));
  return text;
}

// " (<what>, <code>)": the policy's error when it names this finding, else
// the chain's error bits.
std::string Detail(const char* what, uint32_t errors, uint32_t policy_error, uint32_t policy_code,
                   uint32_t policy_code2 = 0) {
  // A policy error equal to the finding's code is shown; otherwise the chain bits are shown,
  // unless there are none. For example, a name mismatch with errors 0 shows 0x800B010F.
  const bool named = policy_error != 0 && (policy_error == policy_code || policy_error == policy_code2);
  return std::string(" (") + what + ", " + Hex(named || errors == 0 ? policy_error : errors) + ")";
}

bool RevocationUnknown(uint32_t policy_error) {
  return policy_error == kNoRevocationCheck || policy_error == kRevocationOffline || policy_error == kRevocationFailure;
}

}  // namespace

std::string CertificateVerdict(uint32_t trust_errors, uint32_t policy_error, std::string_view host) {
  // Revocation that could not be checked counts as no policy error at all, so only other errors
  // can fail the certificate.
  if (RevocationUnknown(policy_error)) policy_error = 0;
  const uint32_t errors = trust_errors & ~kRevocationUnknown;
  if (errors == 0 && policy_error == 0) return {};
  // The gravest finding first: a revoked certificate stays revoked whatever
  // else is wrong with it.
  if ((errors & kTrustIsRevoked) || policy_error == kCertRevoked) {
    // Passing only the revoked bit keeps unrelated chain bits out of the code shown.
    return "certificate has been revoked" + Detail("revoked", errors & kTrustIsRevoked, policy_error, kCertRevoked);
  }
  if ((errors & kTrustIsNotSignatureValid)) {
    return "certificate is not valid" + Detail("bad signature", errors, policy_error, 0x80096004);
  }
  if ((errors & (kTrustIsUntrustedRoot | kTrustIsPartialChain | kTrustIsCyclic)) ||
      policy_error == kCertUntrustedRoot || policy_error == kCertChaining) {
    return "certificate is not trusted" +
           Detail("no trusted root", errors, policy_error, kCertUntrustedRoot, kCertChaining);
  }
  if ((errors & kTrustIsNotTimeValid) || policy_error == kCertExpired) {
    return "certificate has expired or is not yet valid" +
           Detail("outside its validity", errors, policy_error, kCertExpired);
  }
  if (policy_error == kCertNameMismatch) {
    return "certificate is not for host \"" + std::string(host) + "\"" +
           Detail("name mismatch", errors, policy_error, kCertNameMismatch);
  }
  if ((errors & kTrustIsNotValidForUsage) || policy_error == kCertWrongUsage) {
    return "certificate is not valid" + Detail("not for servers", errors, policy_error, kCertWrongUsage);
  }
  // Any remaining chain bit or policy error ends here. Passing policy_error as its own code shows
  // a nonzero one, and otherwise the chain bits.
  return "certificate is not valid" + Detail("rejected", errors, policy_error, policy_error);
}

}  // namespace gs
