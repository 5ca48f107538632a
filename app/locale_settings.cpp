/*
 * Reads the user's date and time settings from the locale, with fixed defaults used when a read
 * fails or yields empty text.
 */
#include "app/locale_settings.h"

namespace gs {
namespace {

std::wstring LocaleText(LCTYPE item, const wchar_t* fallback) {
  wchar_t buffer[128];
  int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, item, buffer, ARRAYSIZE(buffer));
  // The returned length counts the terminating null, so 0 (failure) and 1 (empty text) both take
  // the fallback.
  return length > 1 ? std::wstring(buffer, length - 1) : std::wstring(fallback);
}

bool LocaleFlag(LCTYPE item, bool fallback) {
  // A set flag reads as "1"; any other text, including an unexpected value, counts as false.
  std::wstring value = LocaleText(item, fallback ? L"1" : L"0");
  return value == L"1";
}

}  // namespace

std::wstring UserShortDateFormat() { return LocaleText(LOCALE_SSHORTDATE, L"yyyy/MM/dd"); }

TLocaleTimeFormat UserTimeFormat() {
  TLocaleTimeFormat format;
  format.time_separator = LocaleText(LOCALE_STIME, L":");
  format.hour_leading_zero = LocaleFlag(LOCALE_ITLZERO, true);
  format.twelve_hour = !LocaleFlag(LOCALE_ITIME, true);  // ITIME: 0 for 12 hours, 1 for 24
  format.marker_before = LocaleFlag(LOCALE_ITIMEMARKPOSN, false);
  format.am_text = LocaleText(LOCALE_S1159, L"AM");
  format.pm_text = LocaleText(LOCALE_S2359, L"PM");
  return format;
}

std::wstring DateText(const SYSTEMTIME& time, const std::wstring& picture) {
  wchar_t buffer[128];
  int length = GetDateFormatW(LOCALE_USER_DEFAULT, 0, &time, picture.c_str(), buffer, ARRAYSIZE(buffer));
  return length > 1 ? std::wstring(buffer, length - 1) : std::wstring();
}

}  // namespace gs
