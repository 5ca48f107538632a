// Measures the HTTP client: downloads a URL into a file as the updater's
// DownloadFile does (THttpCli into a TReplacingFile, committed on success,
// the received count formatted per block) and prints one line of figures,
// for scripts/bench/bench_download.sh and bench_network.sh.
//   http_bench [--system-proxy] <url> <output file> [abort after seconds]
// --system-proxy: through the proxy that the system's settings give the URL,
// read once before the get operation, as the updater does.
// Output: bytes=<n> seconds=<wall time of the get operation>
//         cpu_seconds=<user+kernel time of the get operation>
//         peak_working_set=<bytes> status=<status code> complete=<0|1>
//         first_byte_seconds=<wall time to the answer's first header line>
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/application_wait.h"
#include "core/text.h"
#include "run/proxy_policy.h"
#include "win32/sockets/http_cli.h"
#include "win32/sockets/system_proxy.h"
#include "win32/system/replacing_file.h"
#include "win32/ui/application.h"

namespace {

double CpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto seconds = [](const FILETIME& time) {
    return static_cast<double>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

double WallSeconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

gs::THttpCli* g_client = nullptr;

void CALLBACK AbortTimer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (g_client) g_client->Abort();
}


// One download; returns the program's exit status.
int Download(const std::string& url, const std::wstring& file_name, int abort_seconds, bool system_proxy) {
  gs::TReplacingFile stream(file_name);
  // Waits with the thread's messages handed on, as the updater's window
  // waits.
  gs::TApplicationWait wait;
  gs::THttpCli client{wait};
  g_client = &client;
  client.URL = url;
  client.RcvdStream = &stream;
  gs::TSystemProxySource source(nullptr);
  gs::TSteadyRunClock clock;
  gs::TProxyPolicy proxy(source, clock, wait);
  if (system_proxy) {
    proxy.BeginRefresh(gs::SplitUrl(url));
    proxy.Prepare(gs::SplitUrl(url));
    client.ProxyFor = [&](const gs::TUrlParts& u) { return proxy.ProxyFor(u); };
  }
  double first_byte = -1;
  client.OnHeaderData = [&] {
    if (first_byte < 0) first_byte = WallSeconds();
  };
  // What the updater's handler does per block, minus the window: format the count.
  size_t text_length = 0;
  client.OnDocData = [&](const char*, int) { text_length += gs::DecimalText(client.RcvdCount()).size(); };
  if (abort_seconds > 0) SetTimer(nullptr, 0, static_cast<UINT>(abort_seconds * 1000), &AbortTimer);

  const double cpu_start = CpuSeconds();
  const double wall_start = WallSeconds();
  try {
    client.Get();
  } catch (const gs::EHttpException& error) {
    std::fprintf(stderr, "failure: %d %s\n", error.ErrorCode(), error.ReasonPhrase().c_str());
  }
  const int64_t size = stream.Size();
  if (client.AnswerComplete() && client.StatusCode() / 100 == 2) stream.Commit();
  const double seconds = WallSeconds() - wall_start;
  const double first_byte_seconds = first_byte < 0 ? -1 : first_byte - wall_start;
  const double cpu_seconds = CpuSeconds() - cpu_start;
  g_client = nullptr;

  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof(memory);
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
  std::printf("bytes=%lld seconds=%.3f cpu_seconds=%.3f peak_working_set=%llu status=%d complete=%d "
              "first_byte_seconds=%.4f\n",
              static_cast<long long>(size), seconds, cpu_seconds,
              static_cast<unsigned long long>(memory.PeakWorkingSetSize), client.StatusCode(),
              client.AnswerComplete() ? 1 : 0, first_byte_seconds);
  return text_length > 0 || size == 0 ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool system_proxy = argc > 1 && std::wstring(argv[1]) == L"--system-proxy";
  if (system_proxy) {
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: http_bench [--system-proxy] <url> <output file> [abort after seconds]\n");
    return 2;
  }
  gs::Application().Initialize(GetModuleHandleW(nullptr));
  std::string url;
  for (const wchar_t* c = argv[1]; *c; ++c) url.push_back(static_cast<char>(*c));
  try {
    return Download(url, argv[2], argc > 3 ? _wtoi(argv[3]) : 0, system_proxy);
  } catch (const gs::Exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
