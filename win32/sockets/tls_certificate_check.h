// The client's own check of a TLS server's certificate: a chain to one of the
// system's trusted roots, valid now, for server use, naming the host, and not
// reported revoked. Schannel's automatic check is not relied on (under Wine
// it checks nothing).
#pragma once

#define SECURITY_WIN32
#include <windows.h>
#include <security.h>

#include <string>

namespace gs {

// Empty when the certificate of the established context may be trusted for
// host; otherwise the reason for the user (see CertificateVerdict).
std::string CheckServerCertificate(CtxtHandle* context, const std::string& host);

}  // namespace gs
