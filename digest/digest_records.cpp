/*
 * Turns digest records into the record file's text and back. DigestRecordText writes the format
 * line, the folder line, one tab-separated line per record in the map's name order, and an end
 * line with the record count and the SHA-256 of all the text above it. ReadDigestRecords splits
 * the text into lines and checks the format line, the end line and the folder before it parses any
 * record; one bad or duplicate line rejects the whole text. RecordHolds then judges a single
 * record against the file's current stamp.
 */
#include "digest/digest_records.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "core/system/sha256.h"
#include "core/text.h"
#include "digest/digest_text.h"

namespace gs {
namespace {

// The format line without its version number: a first line that starts with this comes from
// another version of the program, not from a damaged file.
constexpr std::string_view kFormatName = "game starter digest records ";
constexpr std::string_view kFormatLine = "game starter digest records 1";
constexpr std::string_view kFolderWord = "folder";
constexpr std::string_view kEndWord = "end";
constexpr std::string_view kNoDigest = "-";
constexpr char kTab = '\t';
constexpr size_t kRecordFieldCount = 9;

// Splits at every tab and keeps empty fields: "a\t\tb" gives three fields and "" gives one empty
// field, so a field count is exact.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t tab = line.find(kTab, start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// The lines of text, each without its LF; empty unless the text ends in LF.
std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  if (text.empty() || text.back() != '\n') return lines;
  for (size_t start = 0; start < text.size();) {
    // Because the text ends in LF, find never returns npos here: the last search stops at that
    // final LF.
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Writes the bytes most significant first, so the 16 hex digits read as the number itself;
// NumberOfHex reverses this and accepts exactly 8 bytes.
std::string HexOf(uint64_t value) {
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (56 - 8 * i));
  return HexText(bytes, sizeof bytes);
}

std::optional<uint64_t> NumberOfHex(std::string_view text) {
  const std::optional<std::vector<uint8_t>> bytes = BytesOfHexText(text);
  if (!bytes || bytes->size() != 8) return std::nullopt;
  uint64_t value = 0;
  for (uint8_t byte : *bytes) value = value << 8 | byte;
  return value;
}

std::optional<int64_t> TimeOf(std::string_view text) {
  // The bound passed is int64's largest value, so the cast below keeps the value.
  const std::optional<uint64_t> value = DecimalValue(text, std::numeric_limits<int64_t>::max());
  if (!value) return std::nullopt;
  return static_cast<int64_t>(*value);
}

std::optional<TSecHashDigest> Sha1OfHex(std::string_view text) {
  const std::optional<std::vector<uint8_t>> bytes = BytesOfHexText(text);
  if (!bytes || bytes->size() != 20) return std::nullopt;
  uint32_t words[5] = {};
  // Packs the 20 bytes into five words, most significant byte first, the reverse of DigestHexText:
  // bytes 01 02 03 04 make H0 0x01020304.
  for (size_t i = 0; i < 20; ++i) words[i / 4] = words[i / 4] << 8 | (*bytes)[i];
  return TSecHashDigest{words[0], words[1], words[2], words[3], words[4]};
}

std::optional<TSha256Digest> Sha256OfHex(std::string_view text) {
  const std::optional<std::vector<uint8_t>> bytes = BytesOfHexText(text);
  if (!bytes || bytes->size() != 32) return std::nullopt;
  TSha256Digest digest;
  std::copy(bytes->begin(), bytes->end(), digest.begin());
  return digest;
}

// One digest field: "-" for a digest not taken, else its hex text.
template <typename TDigest, typename TReadHex>
bool ReadDigestField(std::string_view text, std::optional<TDigest>& digest, TReadHex read_hex) {
  // "-" leaves the optional empty and counts as success, so a digest that was not taken reads as
  // absent rather than as damage.
  if (text == kNoDigest) return true;
  digest = read_hex(text);
  return digest.has_value();
}

std::optional<std::pair<std::string, TDigestRecord>> RecordOfLine(std::string_view line) {
  const std::vector<std::string_view> fields = Fields(line);
  // Any line without exactly nine fields, or with an empty name, fails, and with it the whole
  // file.
  if (fields.size() != kRecordFieldCount || fields[0].empty()) return std::nullopt;
  TDigestRecord record;
  const std::optional<uint64_t> volume = NumberOfHex(fields[1]);
  const std::optional<std::vector<uint8_t>> id = BytesOfHexText(fields[2]);
  const std::optional<uint64_t> size = DecimalValue(fields[3], std::numeric_limits<uint64_t>::max());
  const std::optional<int64_t> last_write = TimeOf(fields[4]);
  const std::optional<int64_t> change = TimeOf(fields[5]);
  const std::optional<int64_t> recorded_at = TimeOf(fields[6]);
  if (!volume || !id || id->size() != record.stamp.file_id.size() || !size || !last_write || !change ||
      !recorded_at) {
    return std::nullopt;
  }
  if (!ReadDigestField(fields[7], record.digests.sha1, Sha1OfHex) ||
      !ReadDigestField(fields[8], record.digests.sha256, Sha256OfHex)) {
    return std::nullopt;
  }
  record.stamp.volume_serial = *volume;
  std::copy(id->begin(), id->end(), record.stamp.file_id.begin());
  record.stamp.size = *size;
  // The file size is written once, so it fills both the stamp and the digests.
  record.digests.size = *size;
  record.stamp.last_write_time = *last_write;
  record.stamp.change_time = *change;
  record.recorded_at = *recorded_at;
  return std::pair{std::string(fields[0]), record};
}

// Fields follow the order of the header's record line; digests.size is not written, because
// reading takes it from the stamp's size.
std::string LineOfRecord(const std::string& name, const TDigestRecord& record) {
  const TFileStamp& stamp = record.stamp;
  const TFileDigests& digests = record.digests;
  std::string line = name;
  for (const std::string& field :
       {HexOf(stamp.volume_serial), HexText(stamp.file_id.data(), stamp.file_id.size()), std::to_string(stamp.size),
        std::to_string(stamp.last_write_time), std::to_string(stamp.change_time), std::to_string(record.recorded_at),
        digests.sha1 ? DigestHexText(*digests.sha1) : std::string(kNoDigest),
        digests.sha256 ? HexText(digests.sha256->data(), digests.sha256->size()) : std::string(kNoDigest)}) {
    line += kTab;
    line += field;
  }
  return line + '\n';
}

std::string EndLine(std::string_view above, size_t record_count) {
  const TSha256Digest check = Sha256Of(above);
  return std::string(kEndWord) + kTab + std::to_string(record_count) + kTab + HexText(check.data(), check.size()) +
         '\n';
}

// A time exactly the margin before recorded_at still counts as well before.
bool TimeWellBefore(int64_t time, int64_t recorded_at) { return time <= recorded_at - kRecordMargin; }

}  // namespace

bool RecordHolds(const TDigestRecord& record, const TFileStamp& stamp, TDigestKinds kinds) {
  TFileStamp recorded = record.stamp;
  // Records never keep this flag, so it is copied from the current stamp and the comparison covers
  // only the recorded fields.
  recorded.volume_keeps_stamps = stamp.volume_keeps_stamps;
  return stamp.volume_keeps_stamps && recorded == stamp && kinds.CoveredBy(record.digests) &&
         TimeWellBefore(stamp.last_write_time, record.recorded_at) &&
         TimeWellBefore(stamp.change_time, record.recorded_at);
}

TReadRecords ReadDigestRecords(std::string_view text, std::string_view work_folder) {
  const TReadRecords damaged{std::nullopt, L"記録が壊れています"};
  const std::vector<std::string_view> lines = LinesOf(text);
  if (lines.empty()) return damaged;
  if (lines[0] != kFormatLine) {
    return lines[0].starts_with(kFormatName) ? TReadRecords{std::nullopt, L"別の版のプログラムの記録です"} : damaged;
  }
  // The end line checks everything above it: a record file cut short or
  // changed anywhere is no longer one.
  if (lines.size() < 3) return damaged;
  // Offset where the end line begins, so the end line is checked against exactly the bytes above
  // it. The count is the line count minus the format, folder and end lines: 5 lines give 2
  // records.
  const size_t above_size = static_cast<size_t>(lines.back().data() - text.data());
  if (text.substr(above_size) != EndLine(text.substr(0, above_size), lines.size() - 3)) return damaged;
  const std::vector<std::string_view> folder = Fields(lines[1]);
  if (folder.size() != 2 || folder[0] != kFolderWord) return damaged;
  // A mismatched folder gets its own fault, unlike the other rejections.
  if (folder[1] != work_folder) return {std::nullopt, L"別のフォルダの記録です"};
  TDigestRecords records;
  for (size_t i = 2; i + 1 < lines.size(); ++i) {
    std::optional<std::pair<std::string, TDigestRecord>> record = RecordOfLine(lines[i]);
    // A name seen twice makes the file damaged: the writer takes names from map keys, which are
    // unique.
    if (!record || !records.insert(std::move(*record)).second) return damaged;
  }
  return {std::move(records), {}};
}

std::string DigestRecordText(const TDigestRecords& records, std::string_view work_folder) {
  // work_folder is written exactly as given, and reading compares it exactly.
  std::string text = std::string(kFormatLine) + '\n' + std::string(kFolderWord) + kTab + std::string(work_folder) + '\n';
  for (const auto& [name, record] : records) text += LineOfRecord(name, record);
  return text + EndLine(text, records.size());
}

}  // namespace gs
