/*
 * Derives a work folder's lock names from its path. The path is normalized so that spellings of
 * one folder give one key, and the key's UTF-8 bytes are hashed with TSecHash. Its hex text,
 * upper-cased, follows a fixed prefix, and the second name adds a suffix.
 */
#include "startup/work_folder_lock_name.h"

#include "core/text.h"
#include "digest/digest_text.h"
#include "digest/sec_hash.h"
#include "startup/path_letter_case.h"

namespace gs {
namespace {

constexpr std::wstring_view kExtendedUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";
constexpr wchar_t kNamePrefix[] = L"Local\\GameStarter-";
constexpr wchar_t kWindowRecordSuffix[] = L"-Window";

// The path in its plain form: "\\?\C:\x" as "C:\x", "\\?\UNC\s\x" as "\\s\x".
std::wstring WithoutExtendedPrefix(std::wstring_view path) {
  if (path.starts_with(kExtendedUncPrefix)) return L"\\\\" + std::wstring(path.substr(kExtendedUncPrefix.size()));
  if (path.starts_with(kExtendedPrefix)) return std::wstring(path.substr(kExtendedPrefix.size()));
  return std::wstring(path);
}

// The path's parts between separators, without empty and "." parts, joined
// by one backslash; the two backslashes that start a UNC path stay.
std::wstring JoinedParts(std::wstring_view path) {
  std::wstring joined = path.starts_with(L"\\\\") ? L"\\\\" : L"";
  size_t start = 0;
  // The test uses start <= size so that a trailing separator still yields a last, empty part,
  // which is then skipped. For example, "C:\.\x\" splits into C:, ., x and an empty part, and
  // gives C:\x.
  while (start <= path.size()) {
    size_t end = path.find(L'\\', start);
    if (end == std::wstring_view::npos) end = path.size();
    const std::wstring_view part = path.substr(start, end - start);
    if (!part.empty() && part != L".") {
      // No separator goes before the first part or right after a UNC path's leading pair. For
      // example, "\\s\x" splits into "", "", "s" and "x", and gives \\s\x.
      if (!joined.empty() && joined != L"\\\\") joined += L'\\';
      joined += part;
    }
    start = end + 1;
  }
  return joined;
}

}  // namespace

std::wstring WorkFolderKey(std::wstring_view full_path) {
  std::wstring path = WithoutExtendedPrefix(full_path);
  for (wchar_t& c : path) {
    // Forward slashes become backslashes before the split, so "C:/x" and "C:\x" give the same key.
    if (c == L'/') c = L'\\';
  }
  return UpperCasePath(JoinedParts(path));
}

TWorkFolderLockNames WorkFolderLockNames(std::wstring_view full_path) {
  const std::string key = WideToUtf8(WorkFolderKey(full_path));
  TSecHash sha1;
  sha1.Update(key.data(), key.size());
  const std::wstring digest = Latin1ToWide(DigestHexText(sha1.Final()));
  const std::wstring lock = kNamePrefix + UpperCase(digest);
  return {lock, lock + kWindowRecordSuffix};
}

}  // namespace gs
