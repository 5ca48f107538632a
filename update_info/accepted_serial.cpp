#include "update_info/accepted_serial.h"

#include "core/text.h"

namespace gs {
namespace {

constexpr std::string_view kHead = "GS-ACCEPTED-SERIAL\t";
constexpr std::string_view kEnd = "\r\n";

}  // namespace

std::string AcceptedSerialText(uint64_t serial) {
  return std::string(kHead) + std::to_string(serial) + std::string(kEnd);
}

std::optional<uint64_t> AcceptedSerialOfText(std::string_view text) {
  // The line break at the end shows that the file was written whole.
  if (!text.starts_with(kHead) || !text.ends_with(kEnd) || text.size() < kHead.size() + kEnd.size()) {
    return std::nullopt;
  }
  return DecimalNumber(text.substr(kHead.size(), text.size() - kHead.size() - kEnd.size()));
}

}  // namespace gs
