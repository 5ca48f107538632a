// signed_check_bench: times the check that signed mode makes of a local file
// (size, SHA-1 for the fingerprint and SHA-256, from one read), as the game
// starter does it, for scripts/bench/bench_signed_check.sh. Prints
//   <seconds>  <fingerprint>  <sha256>  <size>
// for the fastest of RUNS reads (the first argument, default 1).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/text.h"
#include "digest/file_digests.h"
#include "digest/fingerprint.h"

namespace {

int Run(const std::vector<std::filesystem::path>& arguments) {
  if (arguments.size() != 2) {
    std::fputs("usage: signed_check_bench RUNS FILE\n", stderr);
    return 2;
  }
  const int runs = std::max(1, std::atoi(arguments[0].string().c_str()));
  gs::TSecHash sec_hash;
  double best = 1e30;
  gs::TFileDigests digests;
  try {
    for (int run = 0; run < runs; ++run) {
      const auto start = std::chrono::steady_clock::now();
      digests = gs::ReadFileDigests(sec_hash, arguments[1]);
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  } catch (const gs::Exception& error) {
    std::fprintf(stderr, "signed_check_bench: %s\n", error.what());
    return 1;
  }
  std::printf("%.3f  %s  %s  %llu\n", best, gs::FingerprintText(*digests.sha1).c_str(),
              gs::HexText(digests.sha256->data(), digests.sha256->size()).c_str(),
              static_cast<unsigned long long>(digests.size));
  return 0;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return Run(std::vector<std::filesystem::path>(argv + 1, argv + argc)); }
#else
int main(int argc, char** argv) { return Run(std::vector<std::filesystem::path>(argv + 1, argv + argc)); }
#endif
