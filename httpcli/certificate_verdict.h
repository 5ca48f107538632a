// What the client makes of the system's check of a server's certificate: the
// error bits of the certificate chain's trust status and the error of the
// system's server-certificate policy go in, a reason for the user comes out.
// Kept apart from the system calls, so that the rules are tested everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gs {

// Error bits of a chain's trust status, as Windows reports them.
inline constexpr uint32_t kTrustIsNotTimeValid = 0x00000001;
inline constexpr uint32_t kTrustIsRevoked = 0x00000004;
inline constexpr uint32_t kTrustIsNotSignatureValid = 0x00000008;
inline constexpr uint32_t kTrustIsNotValidForUsage = 0x00000010;
inline constexpr uint32_t kTrustIsUntrustedRoot = 0x00000020;
inline constexpr uint32_t kTrustRevocationStatusUnknown = 0x00000040;
inline constexpr uint32_t kTrustIsCyclic = 0x00000080;
inline constexpr uint32_t kTrustIsPartialChain = 0x00010000;
inline constexpr uint32_t kTrustIsOfflineRevocation = 0x01000000;

// Errors of the server-certificate policy, as Windows reports them.
inline constexpr uint32_t kCertExpired = 0x800B0101;          // CERT_E_EXPIRED
inline constexpr uint32_t kCertUntrustedRoot = 0x800B0109;    // CERT_E_UNTRUSTEDROOT
inline constexpr uint32_t kCertChaining = 0x800B010A;         // CERT_E_CHAINING
inline constexpr uint32_t kCertNameMismatch = 0x800B010F;     // CERT_E_CN_NO_MATCH
inline constexpr uint32_t kCertWrongUsage = 0x800B0110;       // CERT_E_WRONG_USAGE
inline constexpr uint32_t kCertRevoked = 0x80092010;          // CRYPT_E_REVOKED
inline constexpr uint32_t kNoRevocationCheck = 0x80092012;    // CRYPT_E_NO_REVOCATION_CHECK
inline constexpr uint32_t kRevocationOffline = 0x80092013;    // CRYPT_E_REVOCATION_OFFLINE
inline constexpr uint32_t kRevocationFailure = 0x800B010E;    // CERT_E_REVOCATION_FAILURE

// Empty when the certificate may be trusted for host; otherwise the reason,
// such as "certificate is not trusted (untrusted root, 0x800B0109)".
//
// Every error bit of the chain counts, so that a chain that ends short of a
// trusted root fails even where the policy lets it pass. The one exception
// is revocation that could not be checked at all (no lists reachable): the
// certificate is then taken as not revoked, as browsers do. A certificate the
// system reports as revoked always fails.
std::string CertificateVerdict(uint32_t trust_errors, uint32_t policy_error, std::string_view host);

}  // namespace gs
