#include "update_info/signed_update_lines.h"

#include <algorithm>

#include "core/text.h"
#include "update_info/line_text.h"
#include "update_info/local_names.h"
#include "update_info/update_command.h"

namespace gs {
namespace {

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
  const std::chrono::year_month_day day{std::chrono::year(static_cast<int>(*number / 10000)),
                                        std::chrono::month(static_cast<unsigned>(*number / 100 % 100)),
                                        std::chrono::day(static_cast<unsigned>(*number % 100))};
  if (!day.ok()) return std::nullopt;
  return day;
}

}  // namespace

const TExpectedContent* TSignedUpdateLines::Find(std::string_view file_name) const {
  const auto found = contents.find(SumFileName(file_name));
  return found == contents.end() ? nullptr : &found->second;
}

bool TSignedUpdateLines::IsFor(std::string_view url) const {
  return std::find(for_urls.begin(), for_urls.end(), url) != for_urls.end();
}

std::string SumFileName(std::string_view file_name) {
  std::string name(file_name);
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

std::optional<TSignedUpdateLines> ReadSignedUpdateLines(const std::vector<std::string>& lines, TSignedLinesFault& fault) {
  TSignedUpdateLines signed_lines;
  bool has_serial = false;
  std::vector<std::string> needed;  // files that downloads and starts name
  for (const std::string& line : lines) {
    const TUpdateCommand command = ParseUpdateCommand(line);
    if (command.word == kVersionCommandWord) {
      const std::optional<uint64_t> serial = DecimalNumber(command.argument);
      if (!serial) {
        fault = {L"VER 行が正しくありません", line};
        return std::nullopt;
      }
      if (has_serial) {
        fault = {L"VER 行が二つあります", line};
        return std::nullopt;
      }
      signed_lines.serial = *serial;
      has_serial = true;
    } else if (command.word == kSumCommandWord) {
      std::string name;
      const std::optional<TExpectedContent> content = ReadSumFields(command.argument, name);
      if (!content) {
        fault = {L"SUM 行が正しくありません", line};
        return std::nullopt;
      }
      const auto [place, added] = signed_lines.contents.emplace(SumFileName(name), *content);
      if (!added && !SameContent(place->second, *content)) {
        fault = {L"SUM 行が食い違っています", line};
        return std::nullopt;
      }
    } else if (command.word == kForCommandWord) {
      signed_lines.for_urls.push_back(command.argument);
    } else if (command.word == kExpiryCommandWord) {
      const std::optional<std::chrono::year_month_day> day = DayOfText(command.argument);
      if (!day) {
        fault = {L"EXP 行が正しくありません", line};
        return std::nullopt;
      }
      if (signed_lines.last_valid_day) {
        fault = {L"EXP 行が二つあります", line};
        return std::nullopt;
      }
      signed_lines.last_valid_day = day;
    } else if (command.kind == TCommandKind::Download) {
      needed.push_back(UrlToFileName(command.field));
    } else if (command.kind == TCommandKind::Start) {
      needed.push_back(command.field);
    }
  }
  if (!has_serial) {
    fault = {L"VER 行がありません", ""};
    return std::nullopt;
  }
  for (const std::string& name : needed) {
    if (!signed_lines.Find(name)) {
      fault = {L"SUM 行のないファイルがあります", name};
      return std::nullopt;
    }
  }
  if (signed_lines.for_urls.empty()) {
    fault = {L"FOR 行がありません", ""};
    return std::nullopt;
  }
  return signed_lines;
}

}  // namespace gs
