// The confirmation dialog and the message box, pressed from a second thread
// the way a user would press them.
#include "win32/ui/dialogs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "tests/support/real_input.h"
#include "tests/win32/ui/dialog_driver.h"
#include "tests/win32/ui/test_main_form.h"
#include "win32/ui/modal_dialog.h"

namespace gs {
namespace {

using test::TDialogDriver;
using test::TDialogFacts;

const std::wstring kQuestion =
    L"これからサーバに接続し、更新されたファイルがあれば取得します。また、ゲームサーバが開いていれば接続します。\r\n"
    L"アップデートの際はこのアップデータと同じフォルダにあるファイルが上書き更新されます。\r\n"
    L"続行しても宜しいですか？";
constexpr wchar_t kConfirmCaption[] = L"確認";
constexpr wchar_t kYes[] = L"はい(&Y)";
constexpr wchar_t kNo[] = L"いいえ(&N)";
constexpr wchar_t kTitle[] = L"ゲームスターター";

// Returns the handle of the first control whose text matches exactly, or null when the dialog has
// no such control.
HWND ButtonWithText(const TDialogFacts& facts, const std::wstring& text) {
  const test::TControlFacts* button = facts.ControlWithText(text);
  return button ? button->handle : nullptr;
}

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

// Compares doubled centres with the screen size to avoid halving. For example, a rect from 760 to
// 1160 on a 1920-wide screen gives 1920, which is off by 0. Up to 2 pixels of rounding are
// allowed.
void ExpectCentredOnScreen(const RECT& rect) {
  EXPECT_LE(std::abs((rect.left + rect.right) - ScreenWidth()), 2);
  EXPECT_LE(std::abs((rect.top + rect.bottom) - ScreenHeight()), 2);
}

// Each way of answering the confirmation and the answer it gives.
struct TAnswerCase {
  const char* name;
  void (*act)(const TDialogFacts&);
  int answer;
};

// Each case gets a fresh driver and a fresh dialog; SCOPED_TRACE names the case that failed.
TEST(MessageDlgConfirmTest, EachWayOfAnsweringGivesItsAnswer) {
  const TAnswerCase cases[] = {
      {"Yes button", [](const TDialogFacts& f) { test::Click(ButtonWithText(f, kYes)); }, mrYes},
      {"No button", [](const TDialogFacts& f) { test::Click(ButtonWithText(f, kNo)); }, mrNo},
      {"Enter presses Yes, the focused default", [](const TDialogFacts&) { test::PressKey(VK_RETURN); },
       mrYes},
      {"Escape answers No", [](const TDialogFacts&) { test::PressKey(VK_ESCAPE); }, mrNo},
      {"close box", [](const TDialogFacts& f) { test::PressCloseBox(f.handle); }, mrCancel},
      {"access key N", [](const TDialogFacts&) { test::PressKey('N'); }, mrNo},
      {"access key Y", [](const TDialogFacts&) { test::PressKey('Y'); }, mrYes},
  };
  for (const TAnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // This is atomic because the driver thread sets it while this thread reads it.
    std::atomic<bool> acted = false;
    TDialogDriver driver(kConfirmCaption, [&](const TDialogFacts& facts) {
      acted = true;
      c.act(facts);
    });
    const int answer = MessageDlgConfirm(kQuestion);
    // Read before Join, so it shows the action ran before MessageDlgConfirm returned, that is,
    // while the dialog was up.
    const bool acted_before_return = acted;
    driver.Join();
    EXPECT_TRUE(acted_before_return);
    EXPECT_EQ(answer, c.answer);
    EXPECT_FALSE(driver.ClosedByForce());
  }
}

TEST(MessageDlgConfirmTest, ShowsCaptionIconTextAndButtons) {
  TDialogDriver driver(kConfirmCaption, [](const TDialogFacts& f) { test::Click(ButtonWithText(f, kNo)); });
  MessageDlgConfirm(kQuestion);
  driver.Join();
  const TDialogFacts& facts = driver.Facts();
  ASSERT_TRUE(facts.found);
  EXPECT_EQ(facts.class_name, L"#32770");
  EXPECT_EQ(facts.caption, L"確認");

  const test::TControlFacts* text = facts.ControlWithId(kDialogTextId);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, kQuestion);
  EXPECT_LE(text->rect.right - text->rect.left, ScreenWidth() / 2);  // the first line wraps
  EXPECT_TRUE(_wcsicmp(text->class_name.c_str(), L"Static") == 0);

  const test::TControlFacts* icon = facts.ControlWithId(kDialogIconId);
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(icon->has_icon);
  EXPECT_LT(icon->rect.right, text->rect.left);  // the icon stands left of the text

  const auto buttons = facts.Buttons();
  // Buttons keep child order, so Yes must come first and No second.
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0]->text, kYes);
  EXPECT_EQ(buttons[0]->id, IDYES);
  EXPECT_EQ(buttons[1]->text, kNo);
  EXPECT_EQ(buttons[1]->id, IDNO);
  // Requires Yes to stand wholly left of No.
  EXPECT_LT(buttons[0]->rect.right, buttons[1]->rect.left);
  EXPECT_GE(buttons[0]->rect.top, text->rect.bottom);  // the buttons stand below the text

  // Yes is both the default and the focused button, which is what makes Enter answer Yes in the
  // answer cases.
  EXPECT_EQ(facts.default_id, IDYES);
  EXPECT_EQ(facts.focus, buttons[0]->handle);
  ExpectCentredOnScreen(facts.rect);
}

// 120 copies of "update " make 840 characters in one paragraph, more than half the screen width
// can hold on one line, so the text must wrap.
TEST(MessageDlgConfirmTest, TextWrapsAtHalfTheScreenWidth) {
  std::wstring long_text;
  for (int i = 0; i < 120; ++i) long_text += L"update ";
  long_text += L"\r\nlast line";
  TDialogDriver driver(kConfirmCaption, [](const TDialogFacts& f) { test::Click(ButtonWithText(f, kNo)); });
  MessageDlgConfirm(long_text);
  driver.Join();
  const test::TControlFacts* text = driver.Facts().ControlWithId(kDialogTextId);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, long_text);
  const int width = text->rect.right - text->rect.left;
  const int height = text->rect.bottom - text->rect.top;
  EXPECT_LE(width, ScreenWidth() / 2);
  EXPECT_GT(width, ScreenWidth() / 2 - 80);  // filled up to the limit, less at most one word
  EXPECT_GT(height, 4 * 13);                 // 840 characters do not fit on four lines
  ExpectCentredOnScreen(driver.Facts().rect);
}

// While the dialog is up its owner is the main form and is disabled. Once the dialog returns, the
// main form is enabled again and the dialog window is destroyed, not just hidden.
TEST(MessageDlgConfirmTest, OtherWindowsTakeNoInputWhileItIsUp) {
  TDialogDriver driver(kConfirmCaption, [](const TDialogFacts& f) { test::Click(ButtonWithText(f, kNo)); });
  MessageDlgConfirm(kQuestion);
  driver.Join();
  EXPECT_EQ(driver.Facts().owner, test::TestMainForm());
  EXPECT_FALSE(driver.Facts().owner_enabled);
  EXPECT_TRUE(IsWindowEnabled(test::TestMainForm()));
  EXPECT_FALSE(IsWindow(driver.Facts().handle));
}

// Each way of closing the message box.
struct TCloseCase {
  const char* name;
  void (*act)(const TDialogFacts&);
};

// Every way of closing must end the box within the driver's wait, so none needs the forced
// WM_CLOSE.
TEST(ShowMessageTest, OkEnterEscapeAndCloseBoxCloseIt) {
  const TCloseCase cases[] = {
      {"OK button", [](const TDialogFacts& f) { test::Click(ButtonWithText(f, L"OK")); }},
      {"Enter", [](const TDialogFacts&) { test::PressKey(VK_RETURN); }},
      {"Escape", [](const TDialogFacts&) { test::PressKey(VK_ESCAPE); }},
      {"close box", [](const TDialogFacts& f) { test::PressCloseBox(f.handle); }},
  };
  for (const TCloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> acted = false;
    TDialogDriver driver(kTitle, [&](const TDialogFacts& facts) {
      acted = true;
      c.act(facts);
    });
    ShowMessage(L"メッセージ:\r\nhello");
    const bool acted_before_return = acted;
    driver.Join();
    EXPECT_TRUE(acted_before_return);
    EXPECT_TRUE(driver.GoneAfterAction());
    EXPECT_FALSE(driver.ClosedByForce());
  }
}

TEST(ShowMessageTest, ShowsTitleTextAndOneOkButtonWithoutIcon) {
  // A tab and an ampersand must come back unchanged in the text control's text.
  const std::wstring message = L"メッセージ:\r\na\tb & c";
  TDialogDriver driver(kTitle, [](const TDialogFacts& f) { test::Click(ButtonWithText(f, L"OK")); });
  ShowMessage(message);
  driver.Join();
  const TDialogFacts& facts = driver.Facts();
  ASSERT_TRUE(facts.found);
  EXPECT_EQ(facts.class_name, L"#32770");
  EXPECT_EQ(facts.caption, kTitle);
  const test::TControlFacts* text = facts.ControlWithId(kDialogTextId);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, message);
  // Streaming control.id names the control that carries an icon when this fails.
  for (const test::TControlFacts& control : facts.controls) EXPECT_FALSE(control.has_icon) << control.id;
  const auto buttons = facts.Buttons();
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0]->text, L"OK");
  EXPECT_EQ(facts.default_id, IDOK);
  EXPECT_EQ(facts.focus, buttons[0]->handle);
  EXPECT_EQ(facts.owner, test::TestMainForm());
  EXPECT_FALSE(facts.owner_enabled);
  ExpectCentredOnScreen(facts.rect);
}

// A message that ends in its line break still gives a box, and the text control keeps the trailing
// CR LF.
TEST(ShowMessageTest, EmptySecondLineStillShowsTheBox) {
  TDialogDriver driver(kTitle, [](const TDialogFacts& f) { test::Click(ButtonWithText(f, L"OK")); });
  ShowMessage(L"メッセージ:\r\n");
  driver.Join();
  ASSERT_TRUE(driver.Facts().found);
  const test::TControlFacts* text = driver.Facts().ControlWithId(kDialogTextId);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, L"メッセージ:\r\n");
  EXPECT_FALSE(driver.ClosedByForce());
}

}  // namespace
}  // namespace gs
