/*
 * Finds a dialog of this process by its caption, records what it shows, and runs a test's action
 * on it from the driver's own thread. The constructor starts that thread at once, so Run polls. It
 * waits up to 20 seconds for the dialog to be visible, then up to 3 seconds for it to be
 * foreground with a focus. It then takes a snapshot into facts_ and calls the action. Finally it
 * waits up to 5 seconds for the dialog to go and posts WM_CLOSE if it has not. facts_ and both
 * flags are written by Run, so callers read them after Join.
 */
#include "tests/win32/ui/dialog_driver.h"

#include <chrono>

#include "tests/support/window_text.h"

namespace gs::test {

namespace {

using Clock = std::chrono::steady_clock;
// These are the limits for the three waits in Run, each polled every kPoll (20 ms).
constexpr auto kWaitForDialog = std::chrono::seconds(20);
constexpr auto kWaitForFocus = std::chrono::seconds(3);
constexpr auto kWaitForClose = std::chrono::seconds(5);
constexpr auto kPoll = std::chrono::milliseconds(20);

// Carries the wanted caption into MatchDialog through the LPARAM of EnumWindows and brings the
// match back; found stays null when nothing matches.
struct TSearch {
  const std::wstring* caption;
  HWND found;
};

// EnumWindows calls this once per top-level window. Returning FALSE stops the enumeration at the
// first match, so of two dialogs with the same caption only the first one enumerated is taken.
BOOL CALLBACK MatchDialog(HWND window, LPARAM search_pointer) {
  auto* search = reinterpret_cast<TSearch*>(search_pointer);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId() && ClassOf(window) == L"#32770" && TextOf(window) == *search->caption) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// Asks the thread that owns the window for its focus, because GetFocus would only report the
// calling driver thread's own focus. Returns null if the query fails or nothing has focus.
HWND FocusOfThread(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

TControlFacts FactsOfControl(HWND control) {
  TControlFacts facts;
  facts.handle = control;
  facts.class_name = ClassOf(control);
  facts.text = TextOf(control);
  facts.id = GetDlgCtrlID(control);
  facts.style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
  GetWindowRect(control, &facts.rect);
  // An icon counts only for a Static whose style type is SS_ICON and which actually holds an icon
  // handle, so an empty icon static gives false.
  facts.has_icon = _wcsicmp(facts.class_name.c_str(), L"Static") == 0 && (facts.style & SS_TYPEMASK) == SS_ICON &&
                   SendMessageW(control, STM_GETICON, 0, 0) != 0;
  return facts;
}

TDialogFacts FactsOfDialog(HWND dialog) {
  TDialogFacts facts;
  facts.found = true;
  facts.handle = dialog;
  facts.class_name = ClassOf(dialog);
  facts.caption = TextOf(dialog);
  GetWindowRect(dialog, &facts.rect);
  facts.owner = GetWindow(dialog, GW_OWNER);
  facts.owner_enabled = facts.owner && IsWindowEnabled(facts.owner);
  facts.focus = FocusOfThread(dialog);
  // DM_GETDEFID puts DC_HASDEFID in the high word when there is a default button. For example,
  // 0x534B0006 gives 6 (IDYES); any other high word leaves default_id at 0.
  const LRESULT default_id = SendMessageW(dialog, DM_GETDEFID, 0, 0);
  facts.default_id = HIWORD(default_id) == DC_HASDEFID ? LOWORD(default_id) : 0;
  // Walks direct children only, in the order GW_HWNDNEXT gives; Buttons and the ControlWith
  // lookups keep that order.
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    facts.controls.push_back(FactsOfControl(child));
  }
  return facts;
}

// The condition is checked before the deadline is, so a condition that is already true returns
// true even with a zero limit. Once past the limit it returns false without sleeping again.
bool WaitUntil(const std::function<bool()>& condition, Clock::duration limit) {
  const auto end = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

}  // namespace

// Returns the first control with exactly this text, access-key ampersand included, or null when
// none has it.
const TControlFacts* TDialogFacts::ControlWithText(const std::wstring& text) const {
  for (const TControlFacts& control : controls) {
    if (control.text == text) return &control;
  }
  return nullptr;
}

const TControlFacts* TDialogFacts::ControlWithId(int id) const {
  for (const TControlFacts& control : controls) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

// Class names compare without case. Check boxes and radio buttons share the Button class, so they
// are counted too.
std::vector<const TControlFacts*> TDialogFacts::Buttons() const {
  std::vector<const TControlFacts*> buttons;
  for (const TControlFacts& control : controls) {
    if (_wcsicmp(control.class_name.c_str(), L"Button") == 0) buttons.push_back(&control);
  }
  return buttons;
}

// Scans every top-level window on each call and does not check visibility.
HWND FindOwnDialog(const std::wstring& caption) {
  TSearch search{&caption, nullptr};
  EnumWindows(&MatchDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Posted, not sent, so the driver thread is not held while the dialog's thread handles the click.
void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

void PressCloseBox(HWND dialog) { PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }

// thread_ is declared last in the class, so caption_ and action_ are already set when Run starts
// on the new thread.
TDialogDriver::TDialogDriver(std::wstring caption, Action action)
    : caption_(std::move(caption)), action_(std::move(action)), thread_([this] { Run(); }) {}

// Joins so that the thread never outlives the members that Run writes.
TDialogDriver::~TDialogDriver() { Join(); }

void TDialogDriver::Join() {
  if (thread_.joinable()) thread_.join();
}

void TDialogDriver::Run() {
  HWND dialog = nullptr;
  const bool shown = WaitUntil(
      [&] {
        dialog = FindOwnDialog(caption_);
        return dialog && IsWindowVisible(dialog);
      },
      kWaitForDialog);
  // If the dialog never shows, the action never runs and facts_.found stays false.
  if (!shown) return;
  // Keys go to the focus of the foreground window.
  WaitUntil([&] { return GetForegroundWindow() == dialog && FocusOfThread(dialog) != nullptr; }, kWaitForFocus);
  facts_ = FactsOfDialog(dialog);
  action_(facts_);
  // Counts a destroyed window and one that is only hidden alike.
  gone_after_action_ = WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, kWaitForClose);
  if (!gone_after_action_) {
    closed_by_force_ = true;
    // Posted rather than sent, so a dialog thread that is stuck cannot hold up Join.
    PostMessageW(dialog, WM_CLOSE, 0, 0);
  }
}

}  // namespace gs::test
