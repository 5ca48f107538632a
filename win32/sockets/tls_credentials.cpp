// SCH_CREDENTIALS and TLS_PARAMETERS are declared only with this.
#define SCHANNEL_USE_BLACKLISTS
#include "win32/sockets/tls_credentials.h"

#include <subauth.h>
#include <schannel.h>

namespace gs {
namespace {

// The certificate is checked by the client; Schannel's own check is off, and
// no client certificate is offered.
constexpr DWORD kCredentialFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;

SECURITY_STATUS AcquireWith(void* auth_data, CredHandle& handle) {
  TimeStamp expiry;
  return AcquireCredentialsHandleW(nullptr,  // no principal
                                   const_cast<SEC_WCHAR*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND,
                                   nullptr,  // no logon id
                                   auth_data,
                                   nullptr, nullptr,  // no key callback
                                   &handle, &expiry);
}

}  // namespace

TTlsCredentials::~TTlsCredentials() {
  if (acquired_) FreeCredentialsHandle(&handle_);
}

SECURITY_STATUS TTlsCredentials::Acquire() {
  if (acquired_) return SEC_E_OK;
  // Current systems take SCH_CREDENTIALS, which can name TLS 1.3; every
  // protocol below TLS 1.2 is disabled.
  TLS_PARAMETERS parameters = {};
  parameters.grbitDisabledProtocols = static_cast<DWORD>(~(SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT));
  SCH_CREDENTIALS credentials = {};
  credentials.dwVersion = SCH_CREDENTIALS_VERSION;
  credentials.dwFlags = kCredentialFlags;
  credentials.cTlsParameters = 1;
  credentials.pTlsParameters = &parameters;
  SECURITY_STATUS status = AcquireWith(&credentials, handle_);
  if (status != SEC_E_OK) {
    // Older systems (and Wine) know SCHANNEL_CRED only: TLS 1.2 alone.
    SCHANNEL_CRED old_credentials = {};
    old_credentials.dwVersion = SCHANNEL_CRED_VERSION;
    old_credentials.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    old_credentials.dwFlags = kCredentialFlags;
    status = AcquireWith(&old_credentials, handle_);
  }
  acquired_ = status == SEC_E_OK;
  return status;
}

}  // namespace gs
