// Chain building with revocation may fetch revocation lists; the wait for
// them is bounded by dwUrlRetrievalTimeout, one of the extra fields.
#define CERT_CHAIN_PARA_HAS_EXTRA_FIELDS
#include "win32/sockets/tls_certificate_check.h"

#include <schannel.h>
#include <wincrypt.h>

#include "core/unique_handle.h"
#include "httpcli/certificate_verdict.h"

namespace gs {
namespace {

// At most this long, all lists of the chain together, for revocation lists
// the system has not cached; without them the certificate counts as not
// revoked (see CertificateVerdict).
constexpr DWORD kRevocationWaitMs = 3000;

struct TCertificateTraits : TNullHandleTraits<PCCERT_CONTEXT> {
  static void Release(Handle certificate) { CertFreeCertificateContext(certificate); }
};
using TCertificate = TUniqueHandle<TCertificateTraits>;

struct TChainTraits : TNullHandleTraits<PCCERT_CHAIN_CONTEXT> {
  static void Release(Handle chain) { CertFreeCertificateChain(chain); }
};
using TChain = TUniqueHandle<TChainTraits>;

std::wstring WideHost(const std::string& host) { return std::wstring(host.begin(), host.end()); }

// Builds the chain of certificate to a trusted root, with or without a
// revocation check; false when it cannot be built at all.
bool BuildChain(PCCERT_CONTEXT certificate, DWORD flags, TChain& chain) {
  LPSTR server_usage[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
  CERT_CHAIN_PARA chain_para = {};
  chain_para.cbSize = sizeof(chain_para);
  chain_para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  chain_para.RequestedUsage.Usage.cUsageIdentifier = 1;
  chain_para.RequestedUsage.Usage.rgpszUsageIdentifier = server_usage;
  chain_para.dwUrlRetrievalTimeout = kRevocationWaitMs;
  PCCERT_CHAIN_CONTEXT built = nullptr;
  const bool ok = CertGetCertificateChain(nullptr,  // the system's chain engine and trusted roots
                                          certificate,
                                          nullptr,  // valid now
                                          certificate->hCertStore,  // intermediates the server sent
                                          &chain_para, flags,
                                          nullptr,  // reserved
                                          &built) != FALSE;
  chain.Reset(built);
  return ok && chain.Valid();
}

}  // namespace

std::string CheckServerCertificate(CtxtHandle* context, const std::string& host) {
  PCCERT_CONTEXT received = nullptr;
  const SECURITY_STATUS status = QueryContextAttributesW(context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &received);
  TCertificate certificate(received);
  if (status != SEC_E_OK || !certificate.Valid()) return "certificate is missing (the server sent none)";
  // Trust, validity, usage and name are judged on a chain built without
  // revocation: some systems (Wine) stop the policy check at revocation that
  // could not be checked, before they look at the name.
  TChain chain;
  if (!BuildChain(certificate.Get(), 0, chain)) {
    return "certificate chain cannot be built (error " + std::to_string(GetLastError()) + ")";
  }
  const std::wstring server_name = WideHost(host);
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl_para = {};
  ssl_para.cbSize = sizeof(ssl_para);
  ssl_para.dwAuthType = AUTHTYPE_SERVER;
  ssl_para.fdwChecks = 0;  // nothing ignored
  ssl_para.pwszServerName = const_cast<wchar_t*>(server_name.c_str());
  CERT_CHAIN_POLICY_PARA policy_para = {};
  policy_para.cbSize = sizeof(policy_para);
  policy_para.pvExtraPolicyPara = &ssl_para;
  CERT_CHAIN_POLICY_STATUS policy_status = {};
  policy_status.cbSize = sizeof(policy_status);
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.Get(), &policy_para, &policy_status)) {
    return "certificate cannot be checked (error " + std::to_string(GetLastError()) + ")";
  }
  uint32_t trust_errors = chain.Get()->TrustStatus.dwErrorStatus;
  // Revocation on a chain of its own; what it finds besides revocation was
  // found above already.
  TChain revocation_chain;
  if (trust_errors == 0 && policy_status.dwError == 0 &&
      BuildChain(certificate.Get(),
                 CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT | CERT_CHAIN_REVOCATION_ACCUMULATIVE_TIMEOUT,
                 revocation_chain)) {
    trust_errors |= revocation_chain.Get()->TrustStatus.dwErrorStatus &
                    (CERT_TRUST_IS_REVOKED | CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION);
  }
  return CertificateVerdict(trust_errors, policy_status.dwError, host);
}

}  // namespace gs
