#include "httpcli/host_address.h"

#include "core/text.h"
#include "httpcli/url_parts.h"

namespace gs {
namespace {

// Decimal digits up to limit; no value for an empty text, another byte or a
// larger number.
std::optional<uint32_t> SmallDecimal(std::string_view text, uint32_t limit) {
  if (text.size() > 5) return std::nullopt;
  const std::optional<uint64_t> value = DecimalValue(text, limit);
  if (!value) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

}  // namespace

bool HostCanBeLookedUp(std::string_view host) {
  // "[]" is an empty name once its brackets are gone, and the system answers
  // an empty name with the addresses of this computer.
  if (ConnectHost(host).empty()) return false;
  for (unsigned char byte : host) {
    if (byte <= 0x20 || byte == 0x7F) return false;
  }
  return true;
}

std::optional<uint32_t> DottedIPv4(std::string_view host) {
  uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    const bool last = part == 3;
    const size_t dot = host.find('.');
    if (last != (dot == std::string_view::npos)) return std::nullopt;
    const std::string_view digits = host.substr(0, dot);
    // Some resolvers read a leading zero as octal; such a host is looked up.
    if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
    const auto value = SmallDecimal(digits, 255);
    if (!value) return std::nullopt;
    address = (address << 8) | *value;
    host.remove_prefix(last ? host.size() : dot + 1);
  }
  return address;
}

std::optional<uint16_t> PortNumber(std::string_view port) {
  const auto value = SmallDecimal(port, 65535);
  if (!value || *value == 0) return std::nullopt;
  return static_cast<uint16_t>(*value);
}

}  // namespace gs
