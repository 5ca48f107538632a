// Fixed pseudo-random bytes for the delta layer's tests: the same on every
// machine, so the chunks cut from them are too.
#pragma once

#include <cstdint>
#include <string>

namespace gs {

// SplitMix64's output from seed, little-endian bytes.
inline std::string RandomBytes(size_t size, uint64_t seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    if (i % 8 == 0) {
      seed += 0x9e3779b97f4a7c15;
    }
    uint64_t z = seed;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    z ^= z >> 31;
    bytes[i] = static_cast<char>(z >> (8 * (i % 8)));
  }
  return bytes;
}

}  // namespace gs
