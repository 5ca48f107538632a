// Adds a certificate (PEM or DER file) to the ROOT system store of the Wine
// prefix it runs in, so that the HTTPS tests' own test CA is trusted there and
// nowhere else.
//   trust_root <certificate file>
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: trust_root <certificate file>\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (text.empty()) {
    std::fprintf(stderr, "cannot read the certificate file\n");
    return 1;
  }
  // PEM to DER; a DER file passes through.
  DWORD size = 0;
  std::vector<BYTE> der;
  if (CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64HEADER, nullptr, &size,
                           nullptr, nullptr)) {
    der.resize(size);
    CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64HEADER, der.data(), &size,
                         nullptr, nullptr);
  } else {
    der.assign(text.begin(), text.end());
  }
  if (!CertAddEncodedCertificateToSystemStoreW(L"ROOT", der.data(), static_cast<DWORD>(der.size()))) {
    std::fprintf(stderr, "cannot add the certificate to ROOT: error %lu\n", GetLastError());
    return 1;
  }
  return 0;
}
