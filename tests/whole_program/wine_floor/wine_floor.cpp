// What the system itself costs for the files of a first install, whatever
// program puts them there: the benchmarks print it beside the game starter's
// times, so that a figure can be told apart from the floor beneath it.
//   wine_floor files FOLDER COUNT BYTES   one file after the other: created
//       under a temporary name, written, flushed, renamed into place through
//       its handle and closed (what a safe updater does for each file)
//   wine_floor renames FOLDER COUNT BYTES  the same files made first, then
//       only their renames into place, in order (the part of an install
//       that the order of the lines keeps on one thread)
// The temporary files are made in FOLDER\parts, so that FOLDER holds only
// the files put in place, as a game's folder during an install does.
//   wine_floor round_trip                 one request to the Wine server (a
//       look into an empty message queue), in microseconds
// Prints the seconds (or microseconds) on one line. FOLDER must be empty.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point start) {
  return std::chrono::duration<double>(TClock::now() - start).count();
}

std::wstring Widened(const char* text) {
  std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), static_cast<int>(wide.size()));
  wide.resize(wide.size() - 1);
  return wide;
}

std::wstring FileName(const std::wstring& folder, int index) {
  wchar_t name[32];
  swprintf(name, 32, L"\\f%05d.dat", index);
  return folder + name;
}

std::wstring PartsOf(const std::wstring& folder) {
  const std::wstring parts = folder + L"\\parts";
  CreateDirectoryW(parts.c_str(), nullptr);
  return parts;
}

[[noreturn]] void Fail(const char* what, int index) {
  std::fprintf(stderr, "%s of file %d failed: error %lu\n", what, index, GetLastError());
  std::exit(1);
}

HANDLE CreateWritten(const std::wstring& path, const std::vector<char>& bytes, int index) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail("creation", index);
  DWORD written = 0;
  if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) Fail("write", index);
  if (!FlushFileBuffers(file)) Fail("flush", index);
  return file;
}

void RenameInPlace(HANDLE file, const std::wstring& target, int index) {
  const std::wstring name = L"\\??\\" + target;
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  name.copy(info->FileName, name.size());
  if (!SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()))) {
    Fail("rename", index);
  }
  CloseHandle(file);
}

double Files(const std::wstring& folder, int count, const std::vector<char>& bytes) {
  const std::wstring parts = PartsOf(folder);
  const TClock::time_point start = TClock::now();
  for (int i = 0; i < count; ++i) RenameInPlace(CreateWritten(FileName(parts, i), bytes, i), FileName(folder, i), i);
  return SecondsSince(start);
}

double Renames(const std::wstring& folder, int count, const std::vector<char>& bytes) {
  const std::wstring parts = PartsOf(folder);
  std::vector<HANDLE> made;
  for (int i = 0; i < count; ++i) made.push_back(CreateWritten(FileName(parts, i), bytes, i));
  const TClock::time_point start = TClock::now();
  for (int i = 0; i < count; ++i) RenameInPlace(made[i], FileName(folder, i), i);
  return SecondsSince(start);
}

double RoundTripMicroseconds() {
  constexpr int kLooks = 20000;
  MSG message;
  const TClock::time_point start = TClock::now();
  for (int i = 0; i < kLooks; ++i) PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);
  return SecondsSince(start) * 1e6 / kLooks;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "round_trip") {
    std::printf("%.1f\n", RoundTripMicroseconds());
    return 0;
  }
  if ((mode != "files" && mode != "renames") || argc != 5) {
    std::fprintf(stderr, "usage: wine_floor files|renames FOLDER COUNT BYTES | wine_floor round_trip\n");
    return 2;
  }
  const std::wstring folder = Widened(argv[2]);
  const int count = std::atoi(argv[3]);
  const std::vector<char> bytes(static_cast<size_t>(std::atoll(argv[4])), 'x');
  std::printf("%.3f\n", mode == "files" ? Files(folder, count, bytes) : Renames(folder, count, bytes));
  return 0;
}
