// Downloads of the main window against a scripted server on loopback: what
// the status label, the buttons, the status log and the local file show
// after each kind of answer. The local files live beside this program, which
// is the window's work folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "app/main_form.h"
#include "core/exceptions.h"
#include "core/screen_cursor.h"
#include "core/text.h"
#include "digest/digest_text.h"
#include "tests/support/scripted_server.h"
#include "tests/support/test_application.h"
#include "tests/support/window_text.h"
#include "win32/system/system_error_text.h"
#include "win32/ui/application.h"

namespace gs {
namespace {

using test::Answer;
using test::Delay;
using test::Hold;
using test::ReadRequest;
using test::Send;
using test::TScriptedServer;
using test::TStep;

// Written before each download. Any case that must not replace the local file expects exactly this
// text afterwards, so a partly written or rejected body shows up as a mismatch.
constexpr char kOldContent[] = "the good old copy";

// Reads the whole file in binary mode. If the file cannot be opened it returns "<missing>", so a
// deleted file never matches any expected content, not even the empty body.
std::string ReadFile(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return in ? content.str() : "<missing>";
}

// Clears the attributes first so that a read-only flag left by an earlier case does not stop the
// overwrite.
void WriteFile(const std::wstring& path, const std::string& content) {
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  std::ofstream(path.c_str(), std::ios::binary) << content;
}

// Temporary files of downloads left in the work folder.
int TemporaryFiles(const std::wstring& folder) {
  // The pattern is appended to folder with no separator in between, so folder must already end in
  // one, as WorkDir does wherever Local joins names to it.
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"~gs*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int count = 0;
  // The do-while counts the match that FindFirstFileW already returned before it asks for more.
  do ++count;
  while (FindNextFileW(search, &found));
  FindClose(search);
  return count;
}

// Calls action from the message loop once, after delay_ms, while a transfer waits.
class DelayedAction {
 public:
  // Registers this object in the static current_, so only one may exist at a time. It then starts
  // a timer with no window, which fires only while some message loop dispatches this thread's
  // messages, here the loop that DownloadFile runs while it waits.
  DelayedAction(int delay_ms, std::function<void()> action) : action_(std::move(action)) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, delay_ms, &DelayedAction::Fire);
  }
  // Kills a timer that never fired and clears current_, so that a WM_TIMER still queued finds
  // nothing to call.
  ~DelayedAction() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }

 private:
  // Kills the timer so that it fires once. std::exchange empties action_ before calling it, so a
  // second timer message dispatched from inside the action (an abort click pumps messages too)
  // calls nothing.
  static void CALLBACK Fire(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (current_ && current_->action_) std::exchange(current_->action_, nullptr)();
  }
  static inline DelayedAction* current_ = nullptr;
  UINT_PTR timer_;
  std::function<void()> action_;
};

class DownloadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::InitializeTestApplication(); }
  // Removes both local files after each test. The read-only flag is cleared first because one test
  // leaves dl_a.bin read-only, and DeleteFileW fails on such a file.
  ~DownloadTest() override {
    for (const auto& name : {L"dl_a.bin", L"dl_locked.bin"}) {
      SetFileAttributesW((form.WorkDir() + name).c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW((form.WorkDir() + name).c_str());
    }
  }
  std::wstring Local(const wchar_t* name) { return form.WorkDir() + name; }
  // Converts to UTF-8 so that the caption compares with the narrow literals of these tests.
  std::string Label() { return WideToUtf8(form.InfoLabel.Caption()); }
  // After every outcome, success, failure or a thrown error, GetButton must be enabled again and
  // AbortButton disabled.
  void ExpectButtonsAtRest() {
    EXPECT_TRUE(form.GetButton.Enabled());
    EXPECT_FALSE(form.AbortButton.Enabled());
  }

  TMainForm form;
};

// One case of OnlyAWhole2xxAnswerReplacesTheLocalFile. A null label means only the failure prefix
// is checked, because the rest of that text depends on how the connection broke.
struct AnswerCase {
  const char* name;
  std::vector<std::vector<TStep>> scripts;  // one per connection
  bool succeeded;
  const char* label;
  const char* file;  // nullptr: the old copy stays
};

std::string Repeat(char c, size_t n) { return std::string(n, c); }

TEST_F(DownloadTest, OnlyAWhole2xxAnswerReplacesTheLocalFile) {
  // Kept alive for the whole loop because its case stores only the pointer returned by c_str.
  const std::string twenty_thousand = Repeat('x', 20000);
  const AnswerCase cases[] = {
      {"200 with a body", {{ReadRequest(), Send(Answer("200 OK", "new content"))}}, true, "受信 11 バイト",
       "new content"},
      {"20,000 bytes in pieces", {{ReadRequest(), Send(Answer("200 OK", twenty_thousand), 3000, 5)}}, true,
       "受信 20000 バイト", twenty_thousand.c_str()},
      {"Content-Length 0", {{ReadRequest(), Send(Answer("200 OK", ""))}}, true, "受信 0 バイト", ""},
      {"body until close", {{ReadRequest(), Send("HTTP/1.0 200 OK\r\n\r\nto the end")}}, true,
       "受信 10 バイト", "to the end"},
      {"chunked", {{ReadRequest(), Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                       "4\r\nabcd\r\n3\r\nefg\r\n0\r\n\r\n")}},
       true, "受信 7 バイト", "abcdefg"},
      {"302 then 200 keeps only the second body",
       {{ReadRequest(), Send(Answer("302 Found", "moved", "Location: /dl_a.bin?2\r\n"))},
        {ReadRequest(), Send(Answer("200 OK", "second"))}},
       true, "受信 6 バイト", "second"},
      {"404 page", {{ReadRequest(), Send(Answer("404 Not Found", "<html>gone</html>"))}}, false,
       "通信失敗 : 404 Not Found", nullptr},
      {"401 is no success", {{ReadRequest(), Send(Answer("401 Unauthorized", "login"))}}, false,
       "通信失敗 : 401 Unauthorized", nullptr},
      {"407 is no success", {{ReadRequest(), Send(Answer("407 Proxy Authentication Required", "login"))}}, false,
       "通信失敗 : 407 Proxy Authentication Required", nullptr},
      {"body shorter than its Content-Length",
       {{ReadRequest(), Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly part")}}, false, nullptr,
       nullptr},
      {"chunked without its last chunk",
       {{ReadRequest(), Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n")}}, false,
       nullptr, nullptr},
      {"closed before the status line", {{ReadRequest()}}, false, nullptr, nullptr},
      {"Content-Length not a number",
       {{ReadRequest(), Send("HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\nbody")}}, false, nullptr, nullptr},
  };
  // Each case rewrites the old copy and builds a fresh server, so no case depends on what an
  // earlier one left behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Local(L"dl_a.bin"), kOldContent);
    TScriptedServer server(c.scripts);
    const bool succeeded = form.DownloadFile(server.Url("/dl_a.bin"));
    EXPECT_EQ(succeeded, c.succeeded);
    if (c.label) {
      EXPECT_EQ(Label(), c.label);
    } else {
      // rfind with position 0 matches only at the start, so this tests that the label begins with
      // the failure prefix.
      EXPECT_EQ(Label().rfind("通信失敗 : ", 0), 0u) << Label();
    }
    EXPECT_EQ(ReadFile(Local(L"dl_a.bin")), c.file ? c.file : kOldContent);
    // Whether the download succeeded or failed, no "~gs*.tmp" file may stay in the work folder.
    EXPECT_EQ(TemporaryFiles(form.WorkDir()), 0);
    ExpectButtonsAtRest();
  }
}

TEST_F(DownloadTest, FailureTextsSayWhatHappened) {
  {
    // The server reads the request and closes without answering. The label then reports status 0,
    // and the server's scope ends before the next calls.
    TScriptedServer server({{ReadRequest()}});
    EXPECT_FALSE(form.DownloadFile(server.Url("/dl_a.bin")));
    EXPECT_EQ(Label().rfind("通信失敗 : 0 ", 0), 0u) << Label();
  }
  // Connection errors and name lookup errors are reported with code 404, and an unsupported scheme
  // with 501, each followed by its own text.
  EXPECT_FALSE(form.DownloadFile("http://127.0.0.1:" + std::to_string(test::UnusedPort()) + "/dl_a.bin"));
  EXPECT_EQ(Label(), "通信失敗 : 404 Connection refused (Error #10061)");
  EXPECT_FALSE(form.DownloadFile("http://no-such-host.invalid/dl_a.bin"));
  EXPECT_EQ(Label(), "通信失敗 : 404 can't resolve hostname to IP address");
  EXPECT_FALSE(form.DownloadFile("ftp://127.0.0.1/dl_a.bin"));
  EXPECT_EQ(Label(), "通信失敗 : 501 Protocol \"ftp\" not implemented");
  ExpectButtonsAtRest();
}

TEST_F(DownloadTest, AbortDuringTheBodyKeepsTheOldFile) {
  WriteFile(Local(L"dl_a.bin"), kOldContent);
  // Sends 5000 of the 100000 announced bytes and then holds the connection open. The transfer
  // therefore waits in the message loop until the action 700 ms later clicks Abort.
  TScriptedServer server({{ReadRequest(), Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" +
                                               Repeat('y', 5000)),
                           Hold()}});
  bool abort_was_enabled = false, get_was_enabled = true;
  std::string label_during;
  // Records the buttons and the label while the transfer is still running, then aborts it the way
  // the button does.
  DelayedAction abort(700, [&] {
    abort_was_enabled = form.AbortButton.Enabled();
    get_was_enabled = form.GetButton.Enabled();
    label_during = Label();
    form.AbortButtonClick();
  });
  EXPECT_FALSE(form.DownloadFile(server.Url("/dl_a.bin")));
  EXPECT_TRUE(abort_was_enabled);
  EXPECT_FALSE(get_was_enabled);
  // While the body arrives, the label counts the bytes received so far.
  EXPECT_EQ(label_during, "5000バイト受信完了");
  EXPECT_EQ(Label(), "通信失敗 : 404 Connection aborted on request");
  EXPECT_EQ(ReadFile(Local(L"dl_a.bin")), kOldContent);
  EXPECT_EQ(TemporaryFiles(form.WorkDir()), 0);
  ExpectButtonsAtRest();
}

TEST_F(DownloadTest, HeaderLinesAddOneDotEach) {
  // Five header lines, status line included; the body comes a while later.
  TScriptedServer server({{ReadRequest(),
                           Send("HTTP/1.1 200 OK\r\nA: 1\r\nB: 2\r\nC: 3\r\nContent-Length: 2\r\n\r\n"),
                           Delay(1500), Send("ok")}});
  std::string label_during;
  DelayedAction look(700, [&] { label_during = Label(); });
  EXPECT_TRUE(form.DownloadFile(server.Url("/dl_a.bin")));
  EXPECT_EQ(label_during, "受信中.....");
}

TEST_F(DownloadTest, UnwritableLocalNamesFailBeforeAnythingChanges) {
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"URL ending in a slash names the work folder", "/files/"},
      {"device name", "/CON"},
      {"device name with an extension", "/nul.txt"},
      {"port alone is a fine name, but a query is not", "/get.cgi?name=a.zip"},
      {"dot dot", "/files/.."},
      {"read-only local file", "/dl_a.bin"},
  };
  // The file is made read-only only for the last case. Every other case fails on its name alone.
  WriteFile(Local(L"dl_a.bin"), kOldContent);
  SetFileAttributesW(Local(L"dl_a.bin").c_str(), FILE_ATTRIBUTE_READONLY);
  // This server has no script. Connections() staying 0 proves that each case throws before it
  // connects.
  TScriptedServer server({});
  form.InfoLabel.SetCaption(L"before");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Each path must raise EFCreateError before the label or the buttons change. ADD_FAILURE
      // marks a call that returned instead of throwing.
      form.DownloadFile(server.Url(c.path));
      ADD_FAILURE() << "no EFCreateError";
    } catch (const EFCreateError& error) {
      EXPECT_NE(error.Message().find(L"を作成できません"), std::wstring::npos);
    }
    EXPECT_EQ(Label(), "before");
    ExpectButtonsAtRest();
  }
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_EQ(ReadFile(Local(L"dl_a.bin")), kOldContent);
}

TEST_F(DownloadTest, AFileInUseWithoutSharingIsNotReplaced) {
  WriteFile(Local(L"dl_locked.bin"), kOldContent);
  // Opened with FILE_SHARE_READ only, so the file cannot be written or replaced. The download must
  // throw before it connects.
  HANDLE in_use = CreateFileW(Local(L"dl_locked.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(in_use, INVALID_HANDLE_VALUE);
  TScriptedServer server({});
  EXPECT_THROW(form.DownloadFile(server.Url("/dl_locked.bin")), EFCreateError);
  // Closed only after the check, so that the destructor of the fixture can delete the file.
  CloseHandle(in_use);
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_EQ(ReadFile(Local(L"dl_locked.bin")), kOldContent);
}

TEST_F(DownloadTest, AReplaceThatFailsIsAFailedTransfer) {
  // The game is started while its new version arrives: once the body is
  // whole, the local file can no longer be replaced.
  WriteFile(Local(L"dl_locked.bin"), kOldContent);
  // The body comes 1500 ms after the headers. The lock taken at 700 ms is therefore in place once
  // the body is whole and the local file is to be replaced.
  TScriptedServer server({{ReadRequest(), Send("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n"), Delay(1500),
                           Send("new content")}});
  HANDLE in_use = INVALID_HANDLE_VALUE;
  DelayedAction start_game(700, [&] {
    in_use = CreateFileW(Local(L"dl_locked.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  });
  const bool succeeded = form.DownloadFile(server.Url("/dl_locked.bin"));
  // Without this the lock might never have been taken, and the failure below would prove nothing.
  ASSERT_NE(in_use, INVALID_HANDLE_VALUE);
  CloseHandle(in_use);
  EXPECT_FALSE(succeeded);
  // Windows tells either; Wine says access denied.
  const std::string label = Label();
  // The label keeps the 200 of the answer and adds the system's text for the error that stopped
  // the replace.
  EXPECT_TRUE(label == "通信失敗 : 200 " + WideToUtf8(SystemErrorText(ERROR_SHARING_VIOLATION)) ||
              label == "通信失敗 : 200 " + WideToUtf8(SystemErrorText(ERROR_ACCESS_DENIED)))
      << label;
  EXPECT_EQ(ReadFile(Local(L"dl_locked.bin")), kOldContent);
  EXPECT_EQ(TemporaryFiles(form.WorkDir()), 0);
  ExpectButtonsAtRest();
}

TEST_F(DownloadTest, DownloadIfChangedSkipsACurrentFile) {
  // The expected fingerprint is taken from the comment beside this line.
  WriteFile(Local(L"dl_a.bin"), "abc");  // fingerprint A970BA859C
  TScriptedServer server({});
  // Neither the label nor the server may be touched when the fingerprint matches.
  form.InfoLabel.SetCaption(L"before");
  const std::string url = server.Url("/dl_a.bin");
  form.DownloadIfChanged(url, "A970BA859C");
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_EQ(Label(), "before");
  ExpectButtonsAtRest();
  const std::wstring log = test::TextOf(form.StsMemo.Handle());
  // The log line is a time stamp, a colon, then "ダウンロード済み: " and the URL read as Latin-1.
  const std::wstring line_end = L":ダウンロード済み: " + Latin1ToWide(url) + L"\r\n";
  ASSERT_GE(log.size(), line_end.size());
  EXPECT_EQ(log.substr(log.size() - line_end.size()), line_end);
  // The form is new for each test, so the only CRLF being the last two characters means that the
  // call wrote exactly one line.
  EXPECT_EQ(log.find(L"\r\n"), log.size() - 2) << "one line only";
}

TEST_F(DownloadTest, DownloadIfChangedFetchesChangedAndMissingFiles) {
  struct Case {
    const char* name;
    const char* local;  // nullptr: no local file
    const char* fingerprint;
  } cases[] = {
      {"different content", "abd", "A970BA859C"},
      {"lower-case fingerprint never matches", "abc", "a970ba859c"},
      {"missing file", nullptr, "A970BA859C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileW(Local(L"dl_a.bin").c_str());
    if (c.local) WriteFile(Local(L"dl_a.bin"), c.local);
    TScriptedServer server({{ReadRequest(), Send(Answer("200 OK", "fresh"))}});
    // A fingerprint would leave the default cursor behind; none is computed
    // for a missing file.
    SetScreenCursor(crHourGlass);
    form.DownloadIfChanged(server.Url("/dl_a.bin"), c.fingerprint);
    EXPECT_EQ(ScreenCursor(), c.local ? crDefault : crHourGlass);
    SetScreenCursor(crDefault);
    // Every case, changed or missing, downloads once and replaces the file with the new body.
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(ReadFile(Local(L"dl_a.bin")), "fresh");
  }
}

}  // namespace
}  // namespace gs
