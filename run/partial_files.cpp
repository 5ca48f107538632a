/*
 * Names, writes, reads and judges the partial files of downloads. A partial name comes from the
 * first 16 hex digits of the URL's SHA-1. PartialInfoText writes a description, and
 * ParsePartialInfo accepts only that exact line order back. LeftoverKindOf sorts the folder's
 * names for the sweep, and PartialFileStays decides which partial files outlive a run.
 */
#include "run/partial_files.h"

#include <algorithm>

#include "core/exceptions.h"
#include "core/path_parts.h"
#include "core/system/file_stamp.h"
#include "core/text.h"
#include "digest/digest_text.h"
#include "digest/sec_hash.h"

namespace gs {
namespace {

constexpr std::string_view kFormatLine = "game starter partial download 1";
constexpr std::wstring_view kPartialPrefix = L"~gs_";
constexpr std::wstring_view kPartialSuffix = L".partial";
constexpr std::wstring_view kInfoSuffix = L".info";
// These are 16 of SHA-1's hex digits, so a partial name is 4 + 16 + 8 = 28 characters long.
constexpr size_t kUrlDigits = 16;

bool EndsWith(std::wstring_view text, std::wstring_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Only the digits 0-9 and a-f pass; upper-case letters fail.
bool IsLowerHex(std::wstring_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'); });
}

bool IsPartialFileName(std::wstring_view name) {
  if (name.size() != kPartialPrefix.size() + kUrlDigits + kPartialSuffix.size()) return false;
  return name.substr(0, kPartialPrefix.size()) == kPartialPrefix && EndsWith(name, kPartialSuffix) &&
         IsLowerHex(name.substr(kPartialPrefix.size(), kUrlDigits));
}

// Takes one "key value" line off the front of text; nullopt unless it is
// the key's line, ended by CR LF.
std::optional<std::string_view> TakeLine(std::string_view& text, std::string_view key) {
  // The line is consumed even when its key does not match, so each call reads the next line. An
  // empty key returns the whole line.
  const size_t end = text.find("\r\n");
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end + 2);
  if (key.empty()) return line;
  // The key needs a space after it: "url" alone fails, while "url " gives an empty value.
  if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ' ') return std::nullopt;
  return line.substr(key.size() + 1);
}

// "-" stands for no value, as ParsePartialInfo reads it back.
std::string OptionalText(const std::optional<std::string>& value) { return value ? *value : "-"; }

}  // namespace

// The URL's bytes are hashed as given, so URLs differing in any character, letter case included,
// get different partial files.
std::wstring PartialFileName(const std::string& url) {
  TSecHash sha1;
  sha1.Update(url.data(), url.size());
  return std::wstring(kPartialPrefix) + Latin1ToWide(DigestHexText(sha1.Final()).substr(0, kUrlDigits)) +
         std::wstring(kPartialSuffix);
}

std::wstring PartialFilePath(const std::wstring& local, const std::string& url) {
  return FolderOfPath(local) + PartialFileName(url);
}

std::wstring PartialInfoName(const std::wstring& partial_name) { return partial_name + std::wstring(kInfoSuffix); }

// Expects a name ending in ".info", as the names that LeftoverKindOf calls kPartialInfo do.
std::wstring PartialOfInfoName(const std::wstring& info_name) {
  return info_name.substr(0, info_name.size() - kInfoSuffix.size());
}

std::string PartialInfoText(const TPartialInfo& info) {
  // For example, a total of 1000 with no validator and no delta gives the format line, "url …",
  // "total 1000" and "validator -", each ended by CR LF.
  const std::string total = info.facts.total ? std::to_string(*info.facts.total) : "-";
  return std::string(kFormatLine) + "\r\nurl " + info.url + "\r\ntotal " + total + "\r\nvalidator " +
         OptionalText(info.facts.validator) + "\r\n" +
         (info.delta_index ? "delta " + *info.delta_index + "\r\n" : std::string());
}

std::optional<TPartialInfo> ParsePartialInfo(std::string_view text) {
  // All four lines are taken before any is checked. Once one lacks CR LF, text stays unchanged and
  // the lines after it come back nullopt.
  const auto format = TakeLine(text, "");
  const auto url = TakeLine(text, "url");
  const auto total = TakeLine(text, "total");
  const auto validator = TakeLine(text, "validator");
  // A delta line is taken only when it comes next. Anything else left over keeps text non-empty,
  // and the description is refused.
  const auto delta = text.starts_with("delta ") ? TakeLine(text, "delta") : std::nullopt;
  if (format != kFormatLine || !url || !total || !validator || !text.empty()) return std::nullopt;
  TPartialInfo info{std::string(*url), {}, {}};
  if (delta) {
    if (delta->size() != 64 || !IsLowerHex(Latin1ToWide(*delta))) return std::nullopt;
    info.delta_index = std::string(*delta);
  }
  if (*total != "-") {
    // The value is bounded by INT64_MAX, so the cast to int64_t keeps it.
    const auto value = DecimalValue(*total, static_cast<uint64_t>(INT64_MAX));
    if (!value) return std::nullopt;
    info.facts.total = static_cast<int64_t>(*value);
  }
  if (*validator != "-") info.facts.validator = std::string(*validator);
  // With neither a length nor a validator, a later try could not ask for the rest.
  if (!info.facts.total && !info.facts.validator) return std::nullopt;
  return info;
}

TLeftoverKind LeftoverKindOf(std::wstring_view name) {
  if (IsPartialFileName(name)) return TLeftoverKind::kPartial;
  if (EndsWith(name, kInfoSuffix) && IsPartialFileName(name.substr(0, name.size() - kInfoSuffix.size()))) {
    return TLeftoverKind::kPartialInfo;
  }
  // A size above 7 leaves at least one character between "~gs" and ".tmp", as in "~gsA.tmp". A '_'
  // in that place marks a partial name instead.
  if (name.size() > 7 && name.substr(0, 3) == L"~gs" && name[3] != L'_' && EndsWith(name, L".tmp")) {
    return TLeftoverKind::kOldTemporary;
  }
  return TLeftoverKind::kNone;
}

bool PartialFileStays(const std::wstring& name, const std::optional<TPartialInfo>& info, int64_t last_write_time,
                      int64_t now, const std::vector<std::string>& named_urls) {
  // The description must name a URL that hashes to this very file name; a missing or foreign
  // description drops the file.
  if (!info || PartialFileName(info->url) != name) return false;
  // A file strictly older than 604800 seconds is dropped. A write time after now gives a negative
  // age, and the file stays.
  if (now - last_write_time > kPartialFileLifetimeSeconds * kFileTimeSecond) return false;
  // The URL must equal a named one exactly.
  return std::find(named_urls.begin(), named_urls.end(), info->url) != named_urls.end();
}

}  // namespace gs
