/*
 * Reads CHK lines into a map from file name to index source. Each line's fields are checked by
 * ReadChunkIndexFields. Find looks names up in the same SumFileName form that the keys use.
 */
#include "update_info/chunk_index_lines.h"

#include <algorithm>

#include "core/text.h"
#include "update_info/line_text.h"
#include "update_info/signed_update_lines.h"

namespace gs {
namespace {

bool IsHttpUrl(std::string_view url) {
  const std::string head = UpperCase(std::string(url.substr(0, 8)));
  return head.starts_with("HTTP://") ? url.size() > 7 : head == "HTTPS://" && url.size() > 8;
}

}  // namespace

const TChunkIndexSource* TChunkIndexLines::Find(std::string_view file_name) const {
  // The name is normalised like the keys, so "a/b" and "a\b" find the same entry.
  const auto found = sources.find(SumFileName(file_name));
  return found == sources.end() ? nullptr : &found->second;
}

std::optional<TChunkIndexSource> ReadChunkIndexFields(const TUpdateCommand& command, std::string& name) {
  std::string rest, url, digest_text;
  SplitAtFirst(command.argument, kTab, name, rest);
  SplitAtFirst(rest, kTab, url, digest_text);
  const auto digest = BytesOfHexText(digest_text);
  // The digest must decode to exactly the SHA-256's byte count, 32 bytes, which is 64 hex digits.
  if (name.empty() || !IsHttpUrl(url) || !digest || digest->size() != TSha256Digest().size()) return std::nullopt;
  TChunkIndexSource source;
  source.url = url;
  std::copy(digest->begin(), digest->end(), source.sha256.begin());
  return source;
}

TChunkIndexLines ReadChunkIndexLines(const std::vector<std::string>& lines) {
  TChunkIndexLines found;
  std::vector<std::string> disagreeing;
  for (const std::string& line : lines) {
    const TUpdateCommand command = ParseUpdateCommand(line);
    if (command.word != kChunkIndexCommandWord) continue;
    std::string name;
    const std::optional<TChunkIndexSource> source = ReadChunkIndexFields(command, name);
    if (!source) continue;
    // The first source for a name stays; an identical repeat adds nothing.
    const auto [place, added] = found.sources.emplace(SumFileName(name), *source);
    if (!added && place->second != *source) disagreeing.push_back(place->first);
  }
  // Erasing happens only after the loop: erasing inside it would let a later line put the name
  // back.
  for (const std::string& name : disagreeing) found.sources.erase(name);
  return found;
}

}  // namespace gs
