// The bypass list's host patterns: what "*" matches, and that the work of a
// match stays proportional to the lengths, whatever the stars.
#include "httpcli/host_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace gs {
namespace {

TEST(MatchHostPattern, StarsMatchAnyRunAndTheRestMatchesItselfIgnoringCase) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  } cases[] = {
      {"*.example.com", "update.example.com", true},
      {"*.example.com", "example.com", false},
      {"*.EXAMPLE.com", "cdn.Example.COM", true},
      {"127.0.0.*", "127.0.0.9", true},
      {"127.0.0.*", "127.0.0.", true},
      {"*", "", true},
      {"**", "anything", true},
      {"", "", true},
      {"", "a", false},
      {"a", "", false},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "abcab", false},
      {"*ab", "aab", true},
      {"*aab", "aaab", true},
      {"*a*ab", "aaxab", true},
      {"*a*ab", "aaxa", false},
      {"update.test:8080", "update.test:8080", true},
      {"update.test:8080", "update.test:80", false},
      {"*x", "abcx", true},
      {"*x", "abcxy", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchHostPattern(c.pattern, c.text).matches, c.matches) << c.pattern << " / " << c.text;
  }
}

TEST(MatchHostPattern, RunsOfStarsCostStepsInProportionToTheLengths) {
  struct Case {
    std::string pattern;
    std::string text;
    bool matches;
  } cases[] = {
      // Tried split by split, these took seconds to minutes.
      {std::string(12, '*') + "x", std::string(24, 'a'), false},
      {std::string(30, '*') + "x", std::string(200, 'a'), false},
      {std::string(30, '*') + "x", std::string(200, 'a') + "x", true},
      {"*a*a*a*a*a*a*a*a*a*a*b", std::string(200, 'a'), false},
      {"*a*a*a*a*a*a*a*a*a*a*b", std::string(200, 'a') + "b", true},
      {std::string(200, '*'), std::string(200, 'a'), true},
  };
  for (const Case& c : cases) {
    const THostPatternMatch match = MatchHostPattern(c.pattern, c.text);
    EXPECT_EQ(match.matches, c.matches) << c.pattern << " / " << c.text;
    // A step takes a star, passes a character or goes back to the last
    // star; with one character after that star, each character of the text
    // is passed or gone back over once.
    EXPECT_LE(match.steps, 2 * (c.pattern.size() + c.text.size())) << c.pattern << " / " << c.text;
  }
}

}  // namespace
}  // namespace gs
