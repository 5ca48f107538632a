/*
 * Registers a global gtest environment that runs before any test of the program. It initializes
 * the application, creates and shows a plain top-level window, and hands that window to
 * Application() as the main form; after all tests it destroys the window. TestMainForm returns
 * that handle, which is null before SetUp.
 */
#include "tests/win32/ui/test_main_form.h"

#include <gtest/gtest.h>

#include "tests/support/test_application.h"
#include "win32/ui/application.h"

namespace gs::test {

namespace {

constexpr wchar_t kMainFormClass[] = L"GsDialogsTestMainForm";

HWND main_form = nullptr;

class TApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    InitializeTestApplication();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    // DefWindowProcW is enough, since the window only has to exist, show and be disabled by the
    // modal dialogs.
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = instance;
    window_class.lpszClassName = kMainFormClass;
    RegisterClassExW(&window_class);
    main_form = CreateWindowExW(0, kMainFormClass, L"main form", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                                50, 50, 300, 200,
                                nullptr,  // no owner
                                nullptr, instance, nullptr);
    ShowWindow(main_form, SW_SHOW);
    Application().SetMainForm(main_form);
  }
  void TearDown() override { DestroyWindow(main_form); }
};

// Registering during static initialization puts the environment in place before the first test
// runs; gtest takes ownership of it.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new TApplicationEnvironment);

}  // namespace

HWND TestMainForm() { return main_form; }

}  // namespace gs::test
