// The host patterns of a proxy bypass list: "*" stands for any run of
// characters, itself included none; everything else matches itself, letter
// case ignored.
#pragma once

#include <cstddef>
#include <string_view>

namespace gs {

struct THostPatternMatch {
  bool matches = false;
  // Characters compared, stars taken and backtracks made on the way: the
  // match's work, which grows with the lengths of pattern and text, never
  // with the number of ways the stars could split the text.
  size_t steps = 0;
};

// Greedy match with one backtrack point: a star is first taken to match
// nothing; when the rest fails, the last star takes one character more.
// Once the text between two stars has matched at its first place, a later
// place gains nothing: the later star can span whatever lies in between.
THostPatternMatch MatchHostPattern(std::string_view pattern, std::string_view text);

}  // namespace gs
