#include "core/date_time_text.h"

#include <gtest/gtest.h>

namespace gs {
namespace {

// The three flags are positional. kUnitedStates differs from kJapanese only in its second flag and
// its markers, and the cases below show it switching to a 12-hour clock with the marker after the
// time.
const TLocaleTimeFormat kJapanese{L":", false, false, false, L"午前", L"午後"};
const TLocaleTimeFormat kUnitedStates{L":", false, true, false, L"AM", L"PM"};
const TLocaleTimeFormat kMarkerFirst{L".", true, true, true, L"AM", L"PM"};

struct TimeCase {
  const char* name;
  const TLocaleTimeFormat& format;
  int hour, minute, second;
  const wchar_t* expected;
};

// Midnight exactly yields an empty time, while 0:00:01 does not. In 12-hour form hour 0 shows as
// 12 AM and hour 12 as 12 PM.
TEST(TimeTextTest, FollowsTheLocale) {
  const TimeCase cases[] = {
      {"24-hour without leading zero", kJapanese, 9, 5, 7, L"9:05:07"},
      {"24-hour afternoon", kJapanese, 18, 30, 0, L"18:30:00"},
      {"midnight exactly has no time", kJapanese, 0, 0, 0, L""},
      {"one second past midnight", kJapanese, 0, 0, 1, L"0:00:01"},
      {"12-hour morning", kUnitedStates, 9, 5, 7, L"9:05:07 AM"},
      {"12-hour noon", kUnitedStates, 12, 0, 0, L"12:00:00 PM"},
      {"12-hour after midnight", kUnitedStates, 0, 15, 0, L"12:15:00 AM"},
      {"12-hour evening", kUnitedStates, 23, 59, 59, L"11:59:59 PM"},
      {"marker first, leading zero, own separator", kMarkerFirst, 13, 2, 3, L"PM 01.02.03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TimeText(c.format, c.hour, c.minute, c.second), c.expected);
  }
}

// An empty time adds no blank, so a stamp taken at midnight is the date alone.
TEST(DateTimeTextTest, TimeFollowsTheDateAfterABlank) {
  EXPECT_EQ(DateTimeText(L"2026/12/15", L"9:05:07"), L"2026/12/15 9:05:07");
  EXPECT_EQ(DateTimeText(L"2026/12/15", L""), L"2026/12/15");
}

}  // namespace
}  // namespace gs
