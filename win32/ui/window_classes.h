// Window classes of the window layer, registered once at start-up.
#pragma once

#include <windows.h>

namespace gs {

inline constexpr wchar_t kApplicationWindowClass[] = L"GameStarterApplication";
inline constexpr wchar_t kFormWindowClass[] = L"GameStarterForm";
inline constexpr wchar_t kLabelWindowClass[] = L"GameStarterLabel";

void RegisterWindowClasses(HINSTANCE instance);

}  // namespace gs
