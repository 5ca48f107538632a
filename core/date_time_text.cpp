/*
 * Formats a clock time from locale settings and joins it to a date text; TimeText's empty result
 * at exact midnight makes DateTimeText return the date alone.
 */
#include "core/date_time_text.h"

namespace gs {
namespace {

std::wstring TwoDigits(int value) {
  return std::wstring{static_cast<wchar_t>(L'0' + value / 10), static_cast<wchar_t>(L'0' + value % 10)};
}

}  // namespace

std::wstring TimeText(const TLocaleTimeFormat& format, int hour, int minute, int second) {
  if (hour == 0 && minute == 0 && second == 0) return L"";
  int shown_hour = hour;
  if (format.twelve_hour) {
    // On the twelve-hour clock, 0 and 12 become 12 and 13 becomes 1. The AM/PM choice below still
    // reads the original hour, so 0:05:00 shows as 12:05:00 AM.
    shown_hour = hour % 12;
    if (shown_hour == 0) shown_hour = 12;
  }
  std::wstring hours = format.hour_leading_zero ? TwoDigits(shown_hour) : std::to_wstring(shown_hour);
  std::wstring time = hours + format.time_separator + TwoDigits(minute) + format.time_separator + TwoDigits(second);
  if (!format.twelve_hour) return time;
  const std::wstring& marker = hour < 12 ? format.am_text : format.pm_text;
  return format.marker_before ? marker + L" " + time : time + L" " + marker;
}

std::wstring DateTimeText(const std::wstring& date_text, const std::wstring& time_text) {
  return time_text.empty() ? date_text : date_text + L" " + time_text;
}

}  // namespace gs
