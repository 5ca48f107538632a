// The date-time text in front of every status line, built from the user's
// locale settings (read once at start-up by the window program).
#pragma once

#include <string>

namespace gs {

struct TLocaleTimeFormat {
  std::wstring time_separator = L":";
  bool hour_leading_zero = true;   // hours always with two digits
  bool twelve_hour = false;        // hours 1 to 12 with an AM or PM text
  bool marker_before = false;      // the AM/PM text stands before the time
  std::wstring am_text = L"AM";
  std::wstring pm_text = L"PM";
};

// The time part: empty at midnight exactly (hour, minute and second all 0),
// otherwise hours, minutes and seconds joined by the separator.
std::wstring TimeText(const TLocaleTimeFormat& format, int hour, int minute, int second);

// The date text, then a blank and the time text unless the time is empty.
std::wstring DateTimeText(const std::wstring& date_text, const std::wstring& time_text);

}  // namespace gs
