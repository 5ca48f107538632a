/*
 * Reads the signed lines of an update information file into a TSignedUpdateLines.
 * ReadSignedUpdateLines hands each line to a TSignedLinesReader. Its Take parses the line with
 * ParseUpdateCommand, acts on the command word, and notes each file name that a download or start
 * line needs. Reading stops at the first faulty line. Finish then checks what the file needs as a
 * whole: a VER line, a SUM line for every needed name, and at least one FOR line. The reader
 * writes each reason into the caller's fault object, which it holds by reference.
 */
#include "update_info/signed_update_lines.h"

#include <algorithm>

#include "core/text.h"
#include "update_info/chunk_index_lines.h"
#include "update_info/line_text.h"
#include "update_info/local_names.h"
#include "update_info/update_command.h"

namespace gs {
namespace {

// Splits the argument at its first two TABs into name, size text and digest text; any later TAB
// stays inside the digest text. Gives nullopt for an empty name, an unreadable size, or a digest
// that does not convert or has a byte count other than a SHA-256 digest's. name is written even
// when nullopt is returned.
std::optional<TExpectedContent> ReadSumFields(const std::string& argument, std::string& name) {
  std::string rest, size_text, digest_text;
  SplitAtFirst(argument, kTab, name, rest);
  SplitAtFirst(rest, kTab, size_text, digest_text);
  const std::optional<uint64_t> size = DecimalNumber(size_text);
  const auto digest = BytesOfHexText(digest_text);
  if (name.empty() || !size || !digest || digest->size() != TSha256Digest().size()) return std::nullopt;
  TExpectedContent content;
  content.size = *size;
  std::copy(digest->begin(), digest->end(), content.sha256.begin());
  return content;
}

bool SameContent(const TExpectedContent& a, const TExpectedContent& b) {
  return a.size == b.size && a.sha256 == b.sha256;
}

// The day of YYYYMMDD: eight digits that name a day of the calendar.
std::optional<std::chrono::year_month_day> DayOfText(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  const std::optional<uint64_t> number = DecimalValue(text, 99999999);
  if (!number) return std::nullopt;
  // The number is divided by decimal place: 12345678 gives year 1234, month 56 and day 78, which
  // ok() below rejects.
  const std::chrono::year_month_day day{std::chrono::year(static_cast<int>(*number / 10000)),
                                        std::chrono::month(static_cast<unsigned>(*number / 100 % 100)),
                                        std::chrono::day(static_cast<unsigned>(*number % 100))};
  // ok() turns away a month or day that no calendar has, such as month 13 or February 30.
  if (!day.ok()) return std::nullopt;
  return day;
}

}  // namespace

const TExpectedContent* TSignedUpdateLines::Find(std::string_view file_name) const {
  // The key is rewritten the same way TakeSum rewrites stored names, so "a/b" and "a\b" find the
  // same entry.
  const auto found = contents.find(SumFileName(file_name));
  return found == contents.end() ? nullptr : &found->second;
}

bool TSignedUpdateLines::IsFor(std::string_view url) const {
  // The URL is compared exactly as bytes, with no case folding or normalising.
  return std::find(for_urls.begin(), for_urls.end(), url) != for_urls.end();
}

std::string SumFileName(std::string_view file_name) {
  std::string name(file_name);
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

namespace {

// Takes the lines one by one; the first fault ends the reading.
class TSignedLinesReader {
 public:
  explicit TSignedLinesReader(TSignedLinesFault& fault) : fault_(fault) {}

  // False, with the fault set, when the line breaks the rules.
  bool Take(const std::string& line) {
    // ParseUpdateCommand has already trimmed the line and upper-cased the word, so "sum" matches
    // kSumCommandWord too.
    const TUpdateCommand command = ParseUpdateCommand(line);
    if (command.word == kVersionCommandWord) return TakeVersion(command, line);
    if (command.word == kSumCommandWord) return TakeSum(command, line);
    if (command.word == kExpiryCommandWord) return TakeExpiry(command, line);
    if (command.word == kChunkIndexCommandWord) return TakeChunkIndex(command, line);
    // The argument is stored unchecked, even when it is empty.
    if (command.word == kForCommandWord) lines_.for_urls.push_back(command.argument);
    // A URL ending in "/" records "", and no SUM line can supply that name, because ReadSumFields
    // refuses an empty name.
    if (command.kind == TCommandKind::Download) needed_.push_back(UrlToFileName(command.field));
    if (command.kind == TCommandKind::Start) needed_.push_back(command.field);
    return true;
  }

  // The lines read, once every line has been taken; nullopt, with the fault
  // set, when what the file needs as a whole is missing.
  std::optional<TSignedUpdateLines> Finish() {
    // The search runs before the checks, but its result is reported only when VER is present. The
    // order of the else-if chain decides which single fault is given when several apply.
    const auto without_sum = std::find_if(needed_.begin(), needed_.end(),
                                          [this](const std::string& name) { return !lines_.Find(name); });
    if (!has_serial_) {
      Fail(L"VER 行がありません", "");
    } else if (without_sum != needed_.end()) {
      Fail(L"SUM 行のないファイルがあります", *without_sum);
    } else if (lines_.for_urls.empty()) {
      Fail(L"FOR 行がありません", "");
    } else {
      return std::move(lines_);
    }
    return std::nullopt;
  }

 private:
  bool TakeVersion(const TUpdateCommand& command, const std::string& line) {
    const std::optional<uint64_t> serial = DecimalNumber(command.argument);
    if (!serial) return Fail(L"VER 行が正しくありません", line);
    // The form is checked before the duplicate test, so a second VER line with bad digits reports
    // the form fault.
    if (has_serial_) return Fail(L"VER 行が二つあります", line);
    lines_.serial = *serial;
    has_serial_ = true;
    return true;
  }

  bool TakeSum(const TUpdateCommand& command, const std::string& line) {
    std::string name;
    const std::optional<TExpectedContent> content = ReadSumFields(command.argument, name);
    if (!content) return Fail(L"SUM 行が正しくありません", line);
    // A repeated SUM line that agrees with the first is accepted; only a disagreeing one fails.
    const auto [place, added] = lines_.contents.emplace(SumFileName(name), *content);
    if (!added && !SameContent(place->second, *content)) return Fail(L"SUM 行が食い違っています", line);
    return true;
  }

  bool TakeExpiry(const TUpdateCommand& command, const std::string& line) {
    const std::optional<std::chrono::year_month_day> day = DayOfText(command.argument);
    if (!day) return Fail(L"EXP 行が正しくありません", line);
    if (lines_.last_valid_day) return Fail(L"EXP 行が二つあります", line);
    lines_.last_valid_day = day;
    return true;
  }

  // A CHK line is checked for its form only: which index a file gets, if
  // any, is chunk_index_lines.h's to say.
  bool TakeChunkIndex(const TUpdateCommand& command, const std::string& line) {
    std::string name;
    // The parsed name is discarded; only success matters here.
    if (!ReadChunkIndexFields(command, name)) return Fail(L"CHK 行が正しくありません", line);
    return true;
  }

  // Always returns false, so a caller can return Fail(...) directly.
  bool Fail(const wchar_t* text, const std::string& subject) {
    fault_ = {text, subject};
    return false;
  }

  TSignedLinesFault& fault_;
  TSignedUpdateLines lines_;
  bool has_serial_ = false;
  std::vector<std::string> needed_;  // files that downloads and starts name
};

}  // namespace

std::optional<TSignedUpdateLines> ReadSignedUpdateLines(const std::vector<std::string>& lines, TSignedLinesFault& fault) {
  TSignedLinesReader reader(fault);
  for (const std::string& line : lines) {
    if (!reader.Take(line)) return std::nullopt;
  }
  return reader.Finish();
}

}  // namespace gs
