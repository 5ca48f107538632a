// Limits that keep a hostile or broken server from exhausting memory.
#pragma once

#include <cstddef>

namespace gs {

inline constexpr size_t kMaxHeaderLine = 64 * 1024;        // bytes of one header or chunk-size line
inline constexpr size_t kMaxHeaderBlock = 1024 * 1024;     // bytes of a whole header or trailer
inline constexpr size_t kMaxBodyBlock = 8190;              // bytes handed on per OnDocData

}  // namespace gs
