/*
 * Matches a proxy bypass pattern against a host in one left-to-right pass, counting each step as
 * work done.
 */
#include "httpcli/host_pattern.h"

#include "core/text.h"

namespace gs {

THostPatternMatch MatchHostPattern(std::string_view pattern, std::string_view text) {
  constexpr size_t kNoStar = std::string_view::npos;
  THostPatternMatch match;
  size_t p = 0;
  size_t t = 0;
  size_t star = kNoStar;  // the last star passed
  size_t star_text = 0;   // where the text stood after what that star spans
  while (t < text.size()) {
    ++match.steps;
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && LowerAscii(pattern[p]) == LowerAscii(text[t])) {
      ++p;
      ++t;
    } else if (star != kNoStar) {
      // E.g. "*.com" on "a.com": '.' fails against 'a', so the star takes "a" and matching resumes
      // at text position 1.
      p = star + 1;
      t = ++star_text;
    } else {
      return match;
    }
  }
  // Stars left over once the text is used up match nothing.
  while (p < pattern.size() && pattern[p] == '*') {
    ++match.steps;
    ++p;
  }
  match.matches = p == pattern.size();
  return match;
}

}  // namespace gs
