// The client's credentials for Schannel, the system's TLS: TLS 1.2 or later
// only, and no check of the server's certificate by Schannel itself (the
// client checks it, see tls_certificate_check.h). Acquired once per
// component, released when it goes.
#pragma once

#define SECURITY_WIN32
#include <windows.h>
#include <security.h>

namespace gs {

class TTlsCredentials {
 public:
  TTlsCredentials() = default;
  ~TTlsCredentials();
  TTlsCredentials(const TTlsCredentials&) = delete;
  TTlsCredentials& operator=(const TTlsCredentials&) = delete;

  // Acquires the credentials on first use; SEC_E_OK or the system's error.
  SECURITY_STATUS Acquire();
  CredHandle* Handle() { return &handle_; }

 private:
  CredHandle handle_ = {};
  bool acquired_ = false;
};

}  // namespace gs
