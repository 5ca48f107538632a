// Once the application has been told to end, the transfer in progress and
// every later one end at their first pass through the wait as aborted. In a
// program of its own: the application stays told to end.
#include <gtest/gtest.h>

#include <chrono>

#include "app/application_wait.h"
#include "core/memory_receive_stream.h"
#include "tests/support/scripted_server.h"
#include "tests/support/test_application.h"
#include "win32/sockets/http_cli.h"
#include "win32/ui/application.h"

namespace gs {
namespace {

using test::Answer;
using test::Hold;
using test::ReadRequest;
using test::Send;

std::string GetText(THttpCli& cli, const std::string& url) {
  cli.URL = url;
  try {
    cli.Get();
    return "returned";
  } catch (const EHttpException& error) {
    return "raised " + std::to_string(error.ErrorCode()) + " " + error.ReasonPhrase();
  }
}

TEST(HttpCliEnd, TheApplicationToldToEndAbortsThisAndEveryLaterTransfer) {
  test::InitializeTestApplication();
  test::TScriptedServer server({{ReadRequest(), Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst"), Hold()},
                                {ReadRequest(), test::Delay(500), Send(Answer("200 OK", "second"))},
                                {ReadRequest(), test::Delay(500), Send(Answer("200 OK", "third"))}});
  TApplicationWait wait;
  THttpCli cli{wait};
  TMemoryReceiveStream stream;
  cli.RcvdStream = &stream;
  // The main window being closed while the body arrives.
  cli.OnDocData = [](const char*, int) { Application().Terminate(); };
  EXPECT_EQ(GetText(cli, server.Url("/1")), "raised 404 Connection aborted on request");
  EXPECT_EQ(stream.Bytes(), "first");
  EXPECT_TRUE(Application().Terminated());
  for (const char* path : {"/2", "/3"}) {
    SCOPED_TRACE(path);
    stream.Truncate(0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(GetText(cli, server.Url(path)), "raised 404 Connection aborted on request");
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.5) << "aborted at the first pass";
    EXPECT_EQ(stream.Size(), 0);
  }
}

}  // namespace
}  // namespace gs
