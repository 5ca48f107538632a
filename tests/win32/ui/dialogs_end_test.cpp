// The dialogs once the application has been told to end. The told-to-end
// state never goes away, so these run in a program of their own, in order:
// first the quit message that arrives while a dialog is up, then dialogs
// shown afterwards.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/win32/ui/dialog_driver.h"
#include "win32/ui/application.h"
#include "win32/ui/dialogs.h"

namespace gs {
namespace {

using test::TDialogDriver;
using test::TDialogFacts;
using Clock = std::chrono::steady_clock;

constexpr auto kAtOnce = std::chrono::seconds(2);

TEST(DialogsToldToEndTest, QuitMessageWhileUpClosesTheConfirmation) {
  ASSERT_FALSE(Application().Terminated());
  const DWORD ui_thread = GetCurrentThreadId();
  TDialogDriver driver(L"確認", [ui_thread](const TDialogFacts&) { PostThreadMessageW(ui_thread, WM_QUIT, 0, 0); });
  const int answer = MessageDlgConfirm(L"続行しても宜しいですか？");
  driver.Join();
  EXPECT_TRUE(driver.Facts().found);
  EXPECT_EQ(answer, mrCancel);
  EXPECT_TRUE(driver.GoneAfterAction());
  EXPECT_FALSE(driver.ClosedByForce());
  EXPECT_TRUE(Application().Terminated());
  // The quit message is left for the loops further out.
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

struct TCase {
  const char* name;
  const wchar_t* caption;
  void (*show)();
};

TEST(DialogsToldToEndTest, DialogsShownAfterwardsCloseAtOnce) {
  Application().Terminate();
  const TCase cases[] = {
      {"confirmation", L"確認", [] { EXPECT_EQ(MessageDlgConfirm(L"続行しても宜しいですか？"), mrCancel); }},
      {"message box", L"ゲームスターター", [] { ShowMessage(L"メッセージ:\r\nhello"); }},
      {"second message box", L"ゲームスターター", [] { ShowMessage(L"メッセージ:\r\nagain"); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = Clock::now();
    c.show();
    EXPECT_LT(Clock::now() - start, kAtOnce);
    EXPECT_EQ(test::FindOwnDialog(c.caption), nullptr);
  }
}

}  // namespace
}  // namespace gs
