// The user's date and time settings, read from the locale once at start-up.
#pragma once

#include <windows.h>

#include <string>

#include "core/date_time_text.h"

namespace gs {

// The short date picture of the user's locale, such as yyyy/MM/dd.
std::wstring UserShortDateFormat();
TLocaleTimeFormat UserTimeFormat();

// A date written with a date picture.
std::wstring DateText(const SYSTEMTIME& time, const std::wstring& picture);

}  // namespace gs
