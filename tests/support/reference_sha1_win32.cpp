#include <windows.h>
#include <bcrypt.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "tests/support/reference_sha1.h"

namespace gs::test {
namespace {

void Check(NTSTATUS status, const char* what) {
  if (status < 0) throw std::runtime_error(std::string("bcrypt: ") + what);
}

}  // namespace

std::string ReferenceSha1Hex(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + file.string());
  const std::vector<char> content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  BCRYPT_ALG_HANDLE algorithm = nullptr;
  Check(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA1_ALGORITHM, nullptr, 0), "open");
  BCRYPT_HASH_HANDLE hash = nullptr;
  UCHAR digest[20] = {};
  NTSTATUS status = BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0);
  if (status >= 0) {
    status = BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(content.data())),
                            static_cast<ULONG>(content.size()), 0);
    if (status >= 0) status = BCryptFinishHash(hash, digest, sizeof digest, 0);
    BCryptDestroyHash(hash);
  }
  BCryptCloseAlgorithmProvider(algorithm, 0);
  Check(status, "hash");

  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (UCHAR byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

}  // namespace gs::test
