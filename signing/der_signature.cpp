#include "signing/der_signature.h"

#include <cstring>

namespace gs {
namespace {

constexpr uint8_t kSequenceTag = 0x30;
constexpr uint8_t kIntegerTag = 0x02;
constexpr size_t kNumberSize = 32;

// Reads one DER element of the given tag at the front of input and moves
// input past it; its contents go to contents. Only the short length form and
// the one-byte long form (lengths 128 to 255) occur in a P-256 signature.
bool TakeElement(std::string_view& input, uint8_t tag, std::string_view& contents) {
  if (input.size() < 2 || static_cast<uint8_t>(input[0]) != tag) return false;
  size_t length = static_cast<uint8_t>(input[1]);
  size_t head = 2;
  if (length == 0x81) {
    if (input.size() < 3) return false;
    length = static_cast<uint8_t>(input[2]);
    if (length < 0x80) return false;  // not minimal
    head = 3;
  } else if (length > 0x80) {
    return false;
  } else if (length == 0x80) {
    return false;  // indefinite length is not DER
  }
  if (input.size() - head < length) return false;
  contents = input.substr(head, length);
  input.remove_prefix(head + length);
  return true;
}

// A positive INTEGER's value, left-padded to 32 bytes.
bool TakeNumber(std::string_view& input, uint8_t* number) {
  std::string_view value;
  if (!TakeElement(input, kIntegerTag, value) || value.empty()) return false;
  if (static_cast<uint8_t>(value[0]) & 0x80) return false;  // negative
  if (value.size() > 1 && value[0] == 0 && !(static_cast<uint8_t>(value[1]) & 0x80)) return false;
  if (value[0] == 0) value.remove_prefix(1);
  if (value.empty() || value.size() > kNumberSize) return false;  // zero, or too long
  std::memset(number, 0, kNumberSize);
  std::memcpy(number + kNumberSize - value.size(), value.data(), value.size());
  return true;
}

}  // namespace

std::optional<TP256Signature> P256SignatureOfDer(std::string_view der) {
  std::string_view sequence;
  if (!TakeElement(der, kSequenceTag, sequence) || !der.empty()) return std::nullopt;
  TP256Signature signature{};
  if (!TakeNumber(sequence, signature.data()) || !TakeNumber(sequence, signature.data() + kNumberSize) ||
      !sequence.empty()) {
    return std::nullopt;
  }
  return signature;
}

}  // namespace gs
