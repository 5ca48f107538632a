// Checks of the main window and the application object that run inside a
// Windows program under Wine. The Wine tests run this program in chosen
// folders and locales and tell it what to expect through the environment:
//   GS_EXPECTED_WORK_DIR  the work folder the program must find (UTF-8)
//   GS_TEST_LOCALE        "ja" or "en-US": the shape of the status time stamp
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>

#include "app/main_form.h"
#include "win32/ui/application.h"
#include "core/exceptions.h"
#include "core/text.h"
#include "tests/support/test_application.h"
#include "tests/support/window_text.h"
#include "win32/ui/application.h"

namespace gs {
namespace {

std::wstring Utf8ToWide(const char* text) {
  int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(length - 1, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
  return wide;
}

std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  for (size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

class MainFormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::InitializeTestApplication(); }
  TMainForm form;
};

TEST_F(MainFormTest, WorkDirIsTheExecutablesFolder) {
  const char* expected = std::getenv("GS_EXPECTED_WORK_DIR");
  if (!expected) GTEST_SKIP() << "run by the Wine tests with GS_EXPECTED_WORK_DIR";
  EXPECT_EQ(WideToUtf8(form.WorkDir()), WideToUtf8(Utf8ToWide(expected)));
}

TEST_F(MainFormTest, AddStatusWritesOneStampedLinePerCall) {
  const char* locale = std::getenv("GS_TEST_LOCALE");
  if (!locale) GTEST_SKIP() << "run by the Wine tests with GS_TEST_LOCALE";
  // Date, then a blank and the time unless it is midnight exactly.
  std::wregex stamp = std::string(locale) == "ja"
                          ? std::wregex(LR"(\d{4}/\d{1,2}/\d{1,2}( \d{1,2}:\d{2}:\d{2})?)")
                          : std::wregex(LR"(\d{1,2}/\d{1,2}/\d{4}( ([1-9]|1[0-2]):\d{2}:\d{2} (AM|PM))?)");
  SYSTEMTIME before, after;
  form.AddStatus(L"");
  GetLocalTime(&before);
  form.AddStatus(L"実行: first");
  form.AddStatus(L"実行: second");
  GetLocalTime(&after);
  auto lines = Lines(test::TextOf(form.StsMemo.Handle()));
  ASSERT_EQ(lines.size(), 3u);
  std::wsmatch match;
  std::vector<std::wstring> stamps;
  const wchar_t* texts[] = {L"", L"実行: first", L"実行: second"};
  for (size_t i = 0; i < lines.size(); ++i) {
    size_t colon = lines[i].size() - std::wcslen(texts[i]) - 1;
    ASSERT_EQ(lines[i].substr(colon), std::wstring(L":") + texts[i]) << WideToUtf8(lines[i]);
    std::wstring stamp_text = lines[i].substr(0, colon);
    EXPECT_TRUE(std::regex_match(stamp_text, match, stamp)) << WideToUtf8(stamp_text);
    stamps.push_back(stamp_text);
  }
  // Calls within one second share the stamp; the lines keep the call order.
  if (before.wSecond == after.wSecond && before.wMinute == after.wMinute) {
    EXPECT_EQ(stamps[1], stamps[2]);
  }
}

bool WaitsForPaint(HWND window) { return GetUpdateRect(window, nullptr, FALSE) != FALSE; }

// The start button hands the focus to the status log while a transfer runs
// and takes it back afterwards; run after run of files, the focus passes
// through the log and back with no paint in between.
TEST_F(MainFormTest, StatusLogRepaintsOnlyWhatAFocusChangeChanges) {
  ShowWindow(form.Handle(), SW_SHOW);
  const HWND log = form.StsMemo.Handle();
  const HWND button = form.GetButton.Handle();
  SetFocus(log);
  UpdateWindow(form.Handle());
  ASSERT_FALSE(WaitsForPaint(log));
  // Away: a themed edit box redraws itself with its frame.
  SetFocus(button);
  const bool focus_change_repaints = WaitsForPaint(log);
  // And back before the next paint: the log looks as painted.
  SetFocus(log);
  EXPECT_FALSE(WaitsForPaint(log));
  // A line shown meanwhile is painted.
  SetFocus(button);
  form.StsMemo.Add(L"line");
  test::TextOf(log);  // a reader sees it at once
  SetFocus(log);
  EXPECT_TRUE(WaitsForPaint(log));
  UpdateWindow(form.Handle());
  // A focus that stays away is painted: the log was painted with it.
  SetFocus(button);
  SetFocus(log);
  SetFocus(button);
  EXPECT_EQ(WaitsForPaint(log), focus_change_repaints);
  ShowWindow(form.Handle(), SW_HIDE);
}

// The buttons of transfers one after the other: their states show when the
// thread has handed on its messages, and the end of one transfer and the
// start of the next come before it does so again.
TEST_F(MainFormTest, ButtonsShowTheStateTheyHaveWhenTheThreadHasHandedOnItsMessages) {
  ShowWindow(form.Handle(), SW_SHOW);
  const HWND start = form.GetButton.Handle();
  const HWND abort = form.AbortButton.Handle();
  const HWND log = form.StsMemo.Handle();
  auto transfer_starts = [&] {
    form.GetButton.SetEnabled(false);
    form.AbortButton.SetEnabled(true);
  };
  auto transfer_ends = [&] {
    form.GetButton.SetEnabled(true);
    form.AbortButton.SetEnabled(false);
  };
  auto thread_waits = [] { Application().ShowPendingStates(); };
  SetFocus(start);
  UpdateWindow(form.Handle());
  transfer_starts();
  EXPECT_TRUE(IsWindowEnabled(start) && !IsWindowEnabled(abort)) << "nothing changes before the wait";
  EXPECT_FALSE(form.GetButton.Enabled());
  thread_waits();
  EXPECT_TRUE(WaitsForPaint(start) && WaitsForPaint(abort)) << "the new look is painted";
  EXPECT_FALSE(IsWindowEnabled(start));
  EXPECT_TRUE(IsWindowEnabled(abort));
  EXPECT_EQ(GetFocus(), log);
  UpdateWindow(form.Handle());
  transfer_ends();
  thread_waits();
  EXPECT_TRUE(WaitsForPaint(start) && WaitsForPaint(abort));
  EXPECT_EQ(GetFocus(), start);
  transfer_starts();
  thread_waits();
  UpdateWindow(form.Handle());
  transfer_ends();
  transfer_starts();
  thread_waits();
  EXPECT_FALSE(WaitsForPaint(start) || WaitsForPaint(abort) || WaitsForPaint(log)) << "all looks as painted";
  EXPECT_FALSE(IsWindowEnabled(start));
  EXPECT_TRUE(IsWindowEnabled(abort));
  EXPECT_EQ(GetFocus(), log);
  transfer_ends();
  thread_waits();
  EXPECT_TRUE(WaitsForPaint(start) && WaitsForPaint(abort));
  EXPECT_EQ(GetFocus(), start) << "the focus back where it was";
  ShowWindow(form.Handle(), SW_HIDE);
}

// Closes the first message box of this process that appears within a few
// seconds and notes what it showed.
struct BoxWatcher {
  std::wstring caption, text;
  HWND owner = nullptr;
  bool has_icon = false;
  std::atomic<bool> seen{false};
  std::thread thread;

  void Start() {
    thread = std::thread([this] {
      for (int i = 0; i < 100 && !seen; ++i) {
        HWND box = FindWindowW(L"#32770", nullptr);
        DWORD process = 0;
        if (box) GetWindowThreadProcessId(box, &process);
        if (box && process == GetCurrentProcessId() && IsWindowVisible(box)) {
          caption = test::TextOf(box);
          owner = GetWindow(box, GW_OWNER);
          for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t name[32];
            GetClassNameW(child, name, 32);
            LONG style = GetWindowLongW(child, GWL_STYLE);
            if (_wcsicmp(name, L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) has_icon = true;
            else if (_wcsicmp(name, L"Static") == 0 && GetWindowTextLengthW(child) > 0) text = test::TextOf(child);
          }
          seen = true;
          PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
        Sleep(50);
      }
    });
  }
  void Join() { thread.join(); }
};

TEST_F(MainFormTest, ExceptionReportShowsAStopBoxWithTheTitle) {
  BoxWatcher watcher;
  watcher.Start();
  Application().HandleException(Exception(L"Connection refused"));
  watcher.Join();
  ASSERT_TRUE(watcher.seen);
  EXPECT_EQ(watcher.caption, L"ゲームスターター");
  EXPECT_EQ(watcher.text, L"Connection refused.");
  EXPECT_EQ(watcher.owner, Application().Handle());
  EXPECT_TRUE(watcher.has_icon);
}

TEST_F(MainFormTest, ExceptionReportKeepsFileNotFoundAsItIs) {
  BoxWatcher watcher;
  watcher.Start();
  Application().HandleException(Exception(L"File not found !"));
  watcher.Join();
  EXPECT_EQ(watcher.text, L"File not found !");
}

TEST_F(MainFormTest, ExceptionReportShowsNothingForAbort) {
  BoxWatcher watcher;
  watcher.Start();
  Application().HandleException(EAbort());
  Sleep(1500);
  bool seen = watcher.seen;
  watcher.seen = true;  // stop watching
  watcher.Join();
  EXPECT_FALSE(seen);
}

}  // namespace
}  // namespace gs
