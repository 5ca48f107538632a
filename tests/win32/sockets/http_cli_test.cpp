// The client on real sockets under the real wait, against a scripted server
// on loopback.
#include "win32/sockets/http_cli.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "app/application_wait.h"
#include "core/memory_receive_stream.h"
#include "core/text.h"
#include "tests/support/scripted_server.h"
#include "tests/support/test_application.h"
#include "win32/ui/application.h"

namespace gs {
namespace {

using test::Answer;
using test::Delay;
using test::Hold;
using test::ReadRequest;
using test::Send;
using test::TScriptedServer;

// Each test gets a fresh client that waits through the application wait and writes the body it
// receives into the fixture's memory stream, where the checks read it back.
class HttpCliTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, so all tests share one test application set up before
  // any client exists.
  static void SetUpTestSuite() { test::InitializeTestApplication(); }

  // Members are built before this body runs, so stream already exists when the client is pointed
  // at it.
  HttpCliTest() { cli.RcvdStream = &stream; }

  // Get(), with the text of the EHttpException it raised or "returned".
  std::string Get(const std::string& url) {
    cli.URL = url;
    try {
      cli.Get();
      return "returned";
    } catch (const EHttpException& error) {
      // Each raised exception is also checked against the client's own status code, so a test sees
      // that the two agree.
      EXPECT_EQ(error.ErrorCode(), cli.StatusCode());
      // The reason phrase is widened by copying each byte into one wchar_t, which matches Message
      // for the ASCII phrases these tests use.
      EXPECT_EQ(error.Message(), std::wstring(cli.ReasonPhrase().begin(), cli.ReasonPhrase().end()));
      return "raised " + std::to_string(error.ErrorCode()) + " " + error.ReasonPhrase();
    }
  }

  // wait must stay declared before cli, because members are built in declaration order and cli is
  // built from wait.
  TApplicationWait wait;
  THttpCli cli{wait};
  TMemoryReceiveStream stream;
};

// Text up to the first CR LF; with none, find gives npos and substr returns the whole request.
std::string FirstLine(const std::string& request) { return request.substr(0, request.find("\r\n")); }

// Returns the Host line without its CR LF: for "GET / HTTP/1.0\r\nHost: a:1\r\n", at is 14, the
// line starts at 16 and the next CR LF is at 25, so 25 - 14 - 2 = 9 characters give "Host: a:1".
std::string HostLine(const std::string& request) {
  const size_t at = request.find("\r\nHost: ");
  return request.substr(at + 2, request.find("\r\n", at + 2) - at - 2);
}

TEST_F(HttpCliTest, StoresA404PageAndRaises) {
  TScriptedServer server({{ReadRequest(), Send(Answer("404 Not Found", "<html>no such file</html>"))}});
  EXPECT_EQ(Get(server.Url("/missing.zip")), "raised 404 Not Found");
  EXPECT_EQ(cli.StatusCode(), 404);
  EXPECT_EQ(stream.Bytes(), "<html>no such file</html>");
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].bytes,
            "GET /missing.zip HTTP/1.0\r\n"
            "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
            "User-Agent: Mozilla/3.0123 (compatible)\r\n"
            "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"
            "Connection: keep-alive\r\n\r\n");
}

// Neither status raises; the stream is emptied on each pass so the body check sees only that
// round's answer.
TEST_F(HttpCliTest, Answers401And407AreNoFailures) {
  for (const char* status : {"401 Unauthorized", "407 Proxy Authentication Required"}) {
    SCOPED_TRACE(status);
    stream.Truncate(0);
    TScriptedServer server({{ReadRequest(), Send(Answer(status, "who are you"))}});
    EXPECT_EQ(Get(server.Url("/a")), "returned");
    EXPECT_EQ(stream.Bytes(), "who are you");
  }
}

// A zero-length body must not call OnDocData even once, yet the answer still counts as complete.
TEST_F(HttpCliTest, AnEmptyBodyRaisesNoDocData) {
  TScriptedServer server({{ReadRequest(), Send(Answer("200 OK", ""))}});
  int blocks = 0;
  cli.OnDocData = [&](const char*, int) { ++blocks; };
  EXPECT_EQ(Get(server.Url("/empty")), "returned");
  EXPECT_EQ(blocks, 0);
  EXPECT_TRUE(cli.AnswerComplete());
}

TEST_F(HttpCliTest, HandsALargeBodyOnInCountedBlocks) {
  // Letters cycling a to z make a lost, repeated or misplaced block show up in the final
  // comparison.
  std::string body(20000, 'x');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  TScriptedServer server({{ReadRequest(), Send(Answer("200 OK", body), 3000, 5)}});
  std::vector<int64_t> counts;
  cli.OnDocData = [&](const char*, int length) {
    // No block handed on may be longer than 8190 bytes.
    EXPECT_LE(length, 8190);
    // The block is already in the stream when OnDocData runs, and RcvdCount equals the stream's
    // size at that moment.
    EXPECT_EQ(stream.Size(), cli.RcvdCount());
    counts.push_back(cli.RcvdCount());
  };
  EXPECT_EQ(Get(server.Url("/big")), "returned");
  EXPECT_EQ(stream.Bytes(), body);
  // 20000 bytes in blocks of at most 8190 need at least 3 blocks, since 2 blocks hold only 16380.
  ASSERT_GE(counts.size(), 3u);
  // The counts rise with every block and end at the full 20000.
  for (size_t i = 1; i < counts.size(); ++i) EXPECT_GT(counts[i], counts[i - 1]);
  EXPECT_EQ(counts.back(), 20000);
}

TEST_F(HttpCliTest, RaisesHeaderDataOncePerHeaderLine) {
  TScriptedServer server({{ReadRequest(),
                           Send("HTTP/1.1 200 OK\r\nServer: s\r\nDate: d\r\nContent-Type: text/plain\r\n"
                                "Content-Length: 2\r\n\r\nok",
                                5, 1)}});
  std::vector<std::string> lines;
  cli.OnHeaderData = [&] { lines.push_back(cli.LastHeaderLine()); };
  EXPECT_EQ(Get(server.Url("/a")), "returned");
  // Five lines: the status line plus Server, Date, Content-Type and Content-Length; the empty line
  // ending the header is not counted.
  EXPECT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines.front(), "HTTP/1.1 200 OK");
}

// Chunk sizes are hex: 4 gives "Wiki", 5 "pedia", E (14) gives " in\r\n\r\nchunks." with its line
// breaks kept as data, and the 0 chunk ends the body.
TEST_F(HttpCliTest, RemovesTheChunkedFraming) {
  TScriptedServer server({{ReadRequest(),
                           Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n5\r\npedia\r\n"
                                "E\r\n in\r\n\r\nchunks.\r\n0\r\n\r\n",
                                7, 2)}});
  EXPECT_EQ(Get(server.Url("/a")), "returned");
  EXPECT_EQ(stream.Bytes(), "Wikipedia in\r\n\r\nchunks.");
  EXPECT_TRUE(cli.AnswerComplete());
}

// With no length and no chunking the body ends only when the server closes, so the later " the
// end" is still appended.
TEST_F(HttpCliTest, ABodyWithoutLengthRunsUntilTheClose) {
  TScriptedServer server({{ReadRequest(), Send("HTTP/1.0 200 OK\r\n\r\nuntil", 0, 50), Send(" the end")}});
  EXPECT_EQ(Get(server.Url("/a")), "returned");
  EXPECT_EQ(stream.Bytes(), "until the end");
  EXPECT_TRUE(cli.AnswerComplete());
}

// The 302's own body "moved" is not stored; only the answer at the Location reaches the stream.
TEST_F(HttpCliTest, StoresOnlyTheBodyOfTheAnswerAfterARelocation) {
  TScriptedServer server({{ReadRequest(), Send(Answer("302 Found", "moved", "Location: /real.zip\r\n"))},
                          {ReadRequest(), Send(Answer("200 OK", "the real file"))}});
  EXPECT_EQ(Get(server.Url("/a.zip")), "returned");
  EXPECT_EQ(stream.Bytes(), "the real file");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(FirstLine(requests[1].bytes), "GET /real.zip HTTP/1.0");
}

// Every answer relocates to /next, but only three requests go out: the start and two relocations.
// The third 302 is kept as the answer, so Get returns and the stream holds its body "body 2".
TEST_F(HttpCliTest, RefusesTheThirdRelocationOfAChain) {
  std::vector<std::vector<test::TStep>> scripts;
  for (int i = 0; i < 5; ++i) {
    scripts.push_back({ReadRequest(), Send(Answer("302 Found", "body " + std::to_string(i), "Location: /next\r\n"))});
  }
  TScriptedServer server(scripts);
  EXPECT_EQ(Get(server.Url("/start")), "returned");
  EXPECT_EQ(server.Requests().size(), 3u);
  EXPECT_EQ(cli.StatusCode(), 302);
  EXPECT_EQ(stream.Bytes(), "body 2");
}

// Port 80 relocates to 8080; the Host line leaves out the default port 80 but names 8080.
TEST_F(HttpCliTest, NamesThePortInTheHostLine) {
  // Fixed ports, when they are free here; the rule itself is also tested
  // without a network.
  TScriptedServer port80({{ReadRequest(), Send(Answer("302 Found", "", "Location: http://127.0.0.1:8080/b\r\n"))}}, 80);
  TScriptedServer port8080({{ReadRequest(), Send(Answer("200 OK", "b"))}}, 8080);
  if (!port80.Listening() || !port8080.Listening()) GTEST_SKIP() << "port 80 or 8080 is taken";
  EXPECT_EQ(Get("http://127.0.0.1/a"), "returned");
  ASSERT_EQ(port80.Requests().size(), 1u);
  ASSERT_EQ(port8080.Requests().size(), 1u);
  EXPECT_EQ(HostLine(port80.Requests()[0].bytes), "Host: 127.0.0.1");
  EXPECT_EQ(HostLine(port8080.Requests()[0].bytes), "Host: 127.0.0.1:8080");
}

TEST_F(HttpCliTest, NamesTheNewPortAfterARelocation) {
  TScriptedServer second({{ReadRequest(), Send(Answer("200 OK", "second"))}});
  // second is built first so that its URL, with its own port, can be put into first's Location
  // header.
  TScriptedServer first({{ReadRequest(), Send(Answer("301 Moved", "", "Location: " + second.Url("/b") + "\r\n"))}});
  EXPECT_EQ(Get(first.Url("/a")), "returned");
  EXPECT_EQ(stream.Bytes(), "second");
  ASSERT_EQ(second.Requests().size(), 1u);
  EXPECT_EQ(HostLine(second.Requests()[0].bytes), "Host: 127.0.0.1:" + std::to_string(second.Port()));
}

// One script reads two requests, so both must arrive on the same connection for the second answer
// to be sent.
TEST_F(HttpCliTest, ReusesAConnectionKeptAlive) {
  TScriptedServer server({{ReadRequest(), Send(Answer("200 OK", "one", "Connection: keep-alive\r\n")), ReadRequest(),
                           Send(Answer("200 OK", "two"))}});
  EXPECT_EQ(Get(server.Url("/1")), "returned");
  stream.Truncate(0);
  EXPECT_EQ(Get(server.Url("/2")), "returned");
  EXPECT_EQ(stream.Bytes(), "two");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // connection holds the index of the connection a request came on; 0 is the first.
  EXPECT_EQ(requests[1].connection, 0) << "one connection, two requests";
  EXPECT_EQ(server.Connections(), 1);
}

TEST_F(HttpCliTest, SendsTheRequestAgainWhenAKeptConnectionDiedWhileIdle) {
  // The server gives up the connection kept alive 100 ms after its answer,
  // while the program is busy (digesting a large file, say) and handles no
  // message: the next request goes out on the dead connection first.
  TScriptedServer server({{ReadRequest(), Send(Answer("200 OK", "one", "Connection: keep-alive\r\n")), Delay(100)},
                          {ReadRequest(), Send(Answer("200 OK", "two"))}});
  EXPECT_EQ(Get(server.Url("/1")), "returned");
  // Sleeping handles no messages and lasts well past the server's 100 ms, so the kept connection
  // is already closed when /2 goes out.
  Sleep(600);
  stream.Truncate(0);
  EXPECT_EQ(Get(server.Url("/2")), "returned");
  EXPECT_TRUE(cli.AnswerComplete()) << WideToUtf8(cli.IncompleteReason());
  EXPECT_EQ(stream.Bytes(), "two");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(FirstLine(requests[1].bytes), "GET /2 HTTP/1.0");
  // Index 1: the request was repeated on a second connection after the first failed.
  EXPECT_EQ(requests[1].connection, 1) << "sent again on a new connection";
}

// The server reads the request and closes; Get returns without raising, and the failure shows only
// in status 0, AnswerComplete and IncompleteReason.
TEST_F(HttpCliTest, AServerThatClosesWithoutAnsweringLeavesStatusZero) {
  TScriptedServer server({{ReadRequest()}});
  EXPECT_EQ(Get(server.Url("/a")), "returned");
  EXPECT_EQ(cli.StatusCode(), 0);
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_FALSE(cli.AnswerComplete());
  EXPECT_EQ(cli.IncompleteReason(), L"connection closed before the status line");
}

TEST_F(HttpCliTest, TellsWhenTheBodyWasCutShort) {
  struct Case {
    const char* name;
    std::string bytes;
    std::wstring reason;
  } cases[] = {
      {"content-length", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart", L"connection closed after 4 of 100 body bytes"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\npart\r\n",
       L"connection closed before the last chunk of the body"},
  };
  // Both framings stop after "part": 4 of the announced 100 bytes, or before the 0 chunk. Get
  // still returns, with status 200 and the partial body stored.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stream.Truncate(0);
    TScriptedServer server({{ReadRequest(), Send(c.bytes)}});
    EXPECT_EQ(Get(server.Url("/a")), "returned");
    EXPECT_EQ(cli.StatusCode(), 200);
    EXPECT_EQ(stream.Bytes(), "part");
    EXPECT_FALSE(cli.AnswerComplete());
    EXPECT_EQ(cli.IncompleteReason(), c.reason);
  }
}

// The header line of 100000 bytes never ends; Hold keeps the connection open, so the failure comes
// from the 65536-byte line limit rather than from a close.
TEST_F(HttpCliTest, EndsAHostileAnswerAsAFailure) {
  TScriptedServer server({{ReadRequest(), Send("HTTP/1.1 200 OK\r\nX-Long: " + std::string(100000, 'a'), 8192, 0),
                           Hold()}});
  EXPECT_EQ(Get(server.Url("/a")), "raised 404 header line longer than 65536 bytes");
  EXPECT_FALSE(cli.AnswerComplete());
}

// 10061 is WinSock's connection-refused error, and its text is passed on in the reason phrase.
TEST_F(HttpCliTest, ARefusedPortGivesTheWinSockText) {
  EXPECT_EQ(Get("http://127.0.0.1:" + std::to_string(test::UnusedPort()) + "/a"),
            "raised 404 Connection refused (Error #10061)");
}

// The .invalid top-level domain is reserved and never resolves, so the lookup fails before any
// connection.
TEST_F(HttpCliTest, AHostThatCannotBeFoundFails) {
  EXPECT_EQ(Get("http://no-such-host.invalid/a"), "raised 404 can't resolve hostname to IP address");
  EXPECT_EQ(stream.Size(), 0);
}

// The server's connection count stays 0: an ftp URL is refused with 501 before anything connects.
TEST_F(HttpCliTest, OtherSchemesAreRefusedAfterTheLookup) {
  TScriptedServer server({{ReadRequest(), Send(Answer("200 OK", "x"))}});
  EXPECT_EQ(Get("ftp://127.0.0.1:" + std::to_string(server.Port()) + "/a"),
            "raised 501 Protocol \"ftp\" not implemented");
  EXPECT_EQ(server.Connections(), 0);
}

TEST_F(HttpCliTest, HttpsToAServerThatAnswersInPlainTextFailsTheHandshake) {
  // No ReadRequest step: the server sends plain HTTP at once, so the client's TLS hello gets no
  // TLS answer. Get returns without raising, with status 0.
  TScriptedServer server({{Send(Answer("200 OK", "plain")), Hold()}});
  EXPECT_EQ(Get("https://127.0.0.1:" + std::to_string(server.Port()) + "/a"), "returned");
  EXPECT_EQ(cli.StatusCode(), 0);
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_FALSE(cli.AnswerComplete());
  EXPECT_EQ(cli.IncompleteReason(), L"TLS handshake failed: the server does not answer in TLS");
}

TEST_F(HttpCliTest, APortThatIsNoServiceCannotConnect) {
  const std::string result = Get("http://127.0.0.1:nonsense/a");
  // Only the start is compared, since the rest of the message comes from the system's text for the
  // failure.
  EXPECT_EQ(result.substr(0, std::string("raised 404 can't connect: ").size()), "raised 404 can't connect: ") << result;
}

TEST_F(HttpCliTest, BindsToTheLocalAddressWhenOneIsSet) {
  TScriptedServer server({{ReadRequest(), Send(Answer("200 OK", "bound"))}});
  cli.LocalAddr = "127.0.0.1";
  EXPECT_EQ(Get(server.Url("/a")), "returned");
  EXPECT_EQ(stream.Bytes(), "bound");
  // An address that cannot be parsed fails the connect with a message that starts with "local
  // address".
  cli.LocalAddr = "not-an-address";
  const std::string result = Get(server.Url("/a"));
  EXPECT_EQ(result.substr(0, std::string("raised 404 can't connect: local address").size()),
            "raised 404 can't connect: local address")
      << result;
}

// A timer procedure gets no context, so the client to abort is handed over through this global.
THttpCli* g_aborting = nullptr;
void CALLBACK AbortFromTimer(HWND, UINT, UINT_PTR id, DWORD) {
  // Killing the timer first makes the abort fire once; with no window the id passed in is the one
  // SetTimer returned.
  KillTimer(nullptr, id);
  if (g_aborting) g_aborting->Abort();
}

// 5000 of 100000 body bytes arrive and then the server holds. The first block arms a 200 ms timer
// whose Abort ends Get with 404 while keeping the bytes already stored.
TEST_F(HttpCliTest, AbortDuringAStalledBodyKeepsWhatArrived) {
  TScriptedServer server({{ReadRequest(), Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(5000, 'x')),
                           Hold()}});
  g_aborting = &cli;
  // A timer, like a button press, is handed on by the wait only when it
  // wakes, at the latest after a second.
  cli.OnDocData = [&](const char*, int) { SetTimer(nullptr, 0, 200, &AbortFromTimer); };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Get(server.Url("/big")), "raised 404 Connection aborted on request");
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Cleared so that no later timer reaches this client once the test has ended.
  g_aborting = nullptr;
  EXPECT_EQ(stream.Bytes(), std::string(5000, 'x'));
  EXPECT_LT(seconds, 3.0);
}

// Abort with no transfer in progress sets the status to 200 and the reason to OK, replacing the
// earlier 404.
TEST_F(HttpCliTest, AbortOutsideATransferSaysOK) {
  TScriptedServer server({{ReadRequest(), Send(Answer("404 Not Found", "x", "Connection: keep-alive\r\n")), Hold()}});
  EXPECT_EQ(Get(server.Url("/a")), "raised 404 Not Found");
  cli.Abort();
  EXPECT_EQ(cli.StatusCode(), 200);
  EXPECT_EQ(cli.ReasonPhrase(), "OK");
}

TEST_F(HttpCliTest, PercentEncodesALineBreakInTheUrl) {
  TScriptedServer server({{ReadRequest(), Send(Answer("200 OK", "x"))}});
  // CR, LF and the space are sent as %0D, %0A and %20, so the URL cannot start a header line of
  // its own.
  EXPECT_EQ(Get(server.Url("/a.zip\r\nX-Injected: 1")), "returned");
  ASSERT_EQ(server.Requests().size(), 1u);
  const std::string request = server.Requests()[0].bytes;
  EXPECT_EQ(FirstLine(request), "GET /a.zip%0D%0AX-Injected:%201 HTTP/1.0");
  EXPECT_EQ(request.find("\r\nX-Injected"), std::string::npos);
}

}  // namespace
}  // namespace gs
