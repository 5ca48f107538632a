/*
 * Drives THttpCliCore over a scripted fake transport to check a get operation from end to end: the
 * requests sent, relocations, reuse of connections kept alive, proxies, failures, answers cut
 * short and aborts. TScriptedNetwork queues every report a real transport would make (lookup,
 * connection, each received piece, the close) and hands on one per Step(), so the client's
 * reaction to each event runs in a fixed order. TScriptedCli joins the core to that network and a
 * memory stream; Get() starts a transfer, steps the network until it ends or nothing is left, and
 * Finish turns the return or the raised EHttpException into one comparable text. Most scenarios
 * run with answers whole, byte by byte and in 7-byte pieces.
 */
#include "httpcli/http_cli_core.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/exceptions.h"
#include "core/memory_receive_stream.h"
#include "core/text.h"
#include "httpcli/http_exception.h"
#include "httpcli/proxy_rules.h"

namespace gs {
namespace {

// One scripted answer of the fake server: the bytes it sends for the next
// request, and whether it closes the connection afterwards.
struct TAnswer {
  // The whole answer text, header and body, as the server sends it.
  std::string bytes;
  // true: the server closes the connection after this answer; false: it leaves it open for the
  // client to keep or close.
  bool close = true;
};

// The transport of a fake network: every host but a few is found at once,
// every connection succeeds, and each request gets the next scripted answer
// in pieces of piece_size bytes (0: whole). Its reports wait until Step()
// hands them on, one at a time.
class TScriptedNetwork : public TConnectionLink {
 public:
  // One answer is taken off the front for each request sent.
  std::deque<TAnswer> answers;
  size_t piece_size = 0;
  // Every request exactly as sent, in order.
  std::vector<std::string> requests;
  std::vector<std::string> opens;  // "host:port" of each connection opened
  int closes = 0;                  // connections closed by the client
  // true from Connected until Close; received pieces and closes are handed on only while it holds.
  bool open = false;

  // Hands on the next report; false when none waits.
  bool Step() {
    // One report per call lets a test stop between events and act, as the tests that call Abort
    // do.
    if (pending_.empty()) return false;
    auto step = std::move(pending_.front());
    pending_.pop_front();
    step();
    return true;
  }

  void Open(const TConnectionTarget& target, TConnectionEvents& upper) override {
    // Keeps the client's event sink; every later report goes to it.
    upper_ = &upper;
    opens.push_back((target.secure ? "secure " : "") + target.host + ":" + std::to_string(target.port) +
                    (target.proxy ? " via " + target.proxy->Text() : ""));
    // The lookup and connection outcome depends on the host actually reached, which is the proxy
    // when there is one.
    const std::string& reached = target.proxy ? target.proxy->host : target.host;
    if (reached == "unknown.invalid") {
      pending_.push_back([this] { upper_->LookupFailed(); });
    } else if (reached == "refused") {
      pending_.push_back([this] { upper_->ConnectFailed(10061); });
    } else {
      pending_.push_back([this] {
        // The client's answer to HostFound decides whether to connect at all, which lets an abort
        // during the lookup stop before any connection is made.
        if (upper_->HostFound()) {
          open = true;
          upper_->Connected();
        }
      });
    }
  }

  void Send(std::string_view request) override {
    requests.emplace_back(request);
    if (answers.empty()) return;  // the server never answers
    TAnswer answer = answers.front();
    answers.pop_front();
    // A piece size of 0 sends the answer in one piece; with 7, a 20-byte answer goes as 7, 7 and 6
    // bytes.
    const size_t piece = piece_size == 0 ? answer.bytes.size() : piece_size;
    for (size_t at = 0; at < answer.bytes.size(); at += piece) {
      std::string bytes = answer.bytes.substr(at, piece);
      pending_.push_back([this, bytes] {
        // A piece queued before the client closed the connection is dropped, as a real closed
        // socket would give nothing.
        if (open) upper_->Received(bytes.data(), bytes.size());
      });
    }
    if (answer.close) {
      pending_.push_back([this] {
        if (open) upper_->Closed();
      });
    }
  }

  // Only a close of an open connection is counted, and the queue is emptied so no stale report
  // reaches the client after it dropped the connection.
  void Close() override {
    if (open) ++closes;
    open = false;
    pending_.clear();
  }

 private:
  TConnectionEvents* upper_ = nullptr;
  std::deque<std::function<void()>> pending_;
};

// The client on the fake network.
class TScriptedCli : public THttpCliCore {
 public:
  TScriptedCli() : THttpCliCore(network) {}

  TScriptedNetwork network;
  TMemoryReceiveStream stream;

  void Start() {
    // Writes into the memory stream unless a test set a stream of its own.
    if (!RcvdStream) RcvdStream = &stream;
    StartGet();
  }

  // Runs the fake network until the transfer ends or nothing more happens.
  void RunNetwork() {
    // Stops when the transfer has ended or the queue is empty; the latter is how a stall shows.
    while (!TransferEnded() && network.Step()) {
    }
  }

  // Ends the get operation: the text of the EHttpException it raised, or
  // "returned".
  std::string Finish() {
    try {
      // Also checks that the exception's code and phrase are the ones the client itself reports
      // afterwards.
      FinishGet();
      return "returned";
    } catch (const EHttpException& error) {
      EXPECT_EQ(error.ErrorCode(), StatusCode());
      EXPECT_EQ(error.ReasonPhrase(), ReasonPhrase());
      return "raised " + std::to_string(error.ErrorCode()) + " " + error.ReasonPhrase();
    }
  }

  // The get operation with the network run to its end.
  std::string Get() {
    Start();
    RunNetwork();
    // The queue ran dry with the transfer still open, as when the server never answers or stops
    // before the body's end without closing.
    if (!TransferEnded()) return "stalled";
    return Finish();
  }

  // What the network reports, for the tests that report themselves.
  using THttpCliCore::Broken;
  using THttpCliCore::Closed;
  using THttpCliCore::Received;
  using THttpCliCore::TransferEnded;
};

// An HTTP/1.1 answer whose Content-Length is the body's size; each header line passed must already
// end in CR LF.
std::string Answer(const std::string& status, const std::string& headers, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The request line: everything before the first CR LF.
std::string RequestLine(const std::string& request) { return request.substr(0, request.find("\r\n")); }

std::string HostLine(const std::string& request) {
  // The 2 skips the CR LF before "Host: ", so the result starts at the line itself and ends before
  // its own CR LF; the line must be present.
  const size_t at = request.find("\r\nHost: ");
  return request.substr(at + 2, request.find("\r\n", at + 2) - at - 2);
}

// Runs every scenario with the answers whole, byte by byte and in 7-byte pieces.
const size_t kPieceSizes[] = {0, 1, 7};

// The phrase raised for any port that is not a plain decimal in range.
const std::string kBadPort = "can't connect: port is not a number from 1 to 65535";

TEST(HttpCliCore, StoresTheBodyAndSendsTheRequest) {
  for (size_t piece : kPieceSizes) {
    SCOPED_TRACE(piece);
    TScriptedCli cli;
    cli.network.piece_size = piece;
    cli.URL = "http://update.example.jp/qzd/updates/1.0/upinfo.txt";
    // The server leaves the connection open, so the close counted below is the client's own: the
    // answer did not ask to be kept alive.
    cli.network.answers.push_back({Answer("200 OK", "", "MSG,hello\r\n"), false});
    EXPECT_EQ(cli.Get(), "returned");
    EXPECT_EQ(cli.StatusCode(), 200);
    EXPECT_EQ(cli.ReasonPhrase(), "OK");
    EXPECT_EQ(cli.stream.Bytes(), "MSG,hello\r\n");
    EXPECT_TRUE(cli.AnswerComplete());
    ASSERT_EQ(cli.network.requests.size(), 1u);
    // Requests go out as HTTP/1.0 and still ask for the connection to be kept alive.
    EXPECT_EQ(cli.network.requests[0],
              "GET /qzd/updates/1.0/upinfo.txt HTTP/1.0\r\n"
              "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
              "User-Agent: Mozilla/3.0123 (compatible)\r\n"
              "Host: update.example.jp\r\n"
              "Connection: keep-alive\r\n\r\n");
    EXPECT_EQ(cli.network.opens, std::vector<std::string>{"update.example.jp:80"});
    EXPECT_EQ(cli.network.closes, 1) << "the connection is closed once the answer has ended";
  }
}

struct ResultCase {
  const char* name;
  std::string answer;
  std::string result;
  int status;
  std::string body;
};

TEST(HttpCliCore, RaisesForErrorAnswersButKeepsTheirBodies) {
  // Statuses from 400 raise, except 401 and 407; whatever the status, the body is stored and the
  // answer counts as complete.
  const ResultCase cases[] = {
      {"404 page", Answer("404 Not Found", "", "<html>gone</html>"), "raised 404 Not Found", 404, "<html>gone</html>"},
      {"500", Answer("500 Internal Server Error", "", "oops"), "raised 500 Internal Server Error", 500, "oops"},
      {"401 is no failure", Answer("401 Unauthorized", "", "login"), "returned", 401, "login"},
      {"407 is no failure", Answer("407 Proxy Authentication Required", "", "proxy"), "returned", 407, "proxy"},
      {"399", Answer("399 Odd", "", "x"), "returned", 399, "x"},
      {"close-delimited 404", "HTTP/1.0 404 Not Found\r\n\r\npage", "raised 404 Not Found", 404, "page"},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedCli cli;
    cli.URL = "http://h/a";
    // The answer closes after it, as TAnswer's close defaults to true.
    cli.network.answers.push_back({c.answer});
    EXPECT_EQ(cli.Get(), c.result);
    EXPECT_EQ(cli.StatusCode(), c.status);
    EXPECT_EQ(cli.stream.Bytes(), c.body);
    EXPECT_TRUE(cli.AnswerComplete());
  }
}

TEST(HttpCliCore, HandsTheBodyOnInCountedBlocks) {
  // Answers whole, byte by byte, and in pieces both smaller and larger than the 8190-byte blocks.
  for (size_t piece : {size_t{0}, size_t{1}, size_t{5000}, size_t{100000}}) {
    SCOPED_TRACE(piece);
    TScriptedCli cli;
    cli.network.piece_size = piece;
    cli.URL = "http://h/big";
    std::string body(20000, '\0');
    // Each byte depends on its place, so a block written twice or out of order shows in the
    // comparison.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
    cli.network.answers.push_back({Answer("200 OK", "", body)});
    std::vector<int64_t> counts;
    size_t stored_before = 0;
    // Called once per block handed on to the caller.
    cli.OnDocData = [&](const char* buffer, int length) {
      EXPECT_LE(length, 8190);
      EXPECT_GT(length, 0);
      // The block is counted and written before the handler sees it.
      EXPECT_EQ(cli.stream.Bytes().size(), stored_before + length);
      EXPECT_EQ(std::string(buffer, length), cli.stream.Bytes().substr(stored_before));
      stored_before += length;
      // The count read inside the handler already includes this block.
      counts.push_back(cli.RcvdCount());
    };
    EXPECT_EQ(cli.Get(), "returned");
    EXPECT_EQ(cli.stream.Bytes(), body);
    ASSERT_GE(counts.size(), 3u);
    for (size_t i = 1; i < counts.size(); ++i) EXPECT_GT(counts[i], counts[i - 1]);
    EXPECT_EQ(counts.back(), 20000);
    if (piece == 0) {
      // Whole, 20000 bytes go as 8190, 8190 and 3620, so the counts are 8190, 16380 and 20000.
      EXPECT_EQ(counts, (std::vector<int64_t>{8190, 16380, 20000}));
    }
  }
}

TEST(HttpCliCore, ReportsEveryHeaderLineButTheEmptyOne) {
  for (size_t piece : kPieceSizes) {
    SCOPED_TRACE(piece);
    TScriptedCli cli;
    cli.network.piece_size = piece;
    cli.URL = "http://h/a";
    cli.network.answers.push_back({"HTTP/1.1 200 OK\r\nServer: s\r\nDate: d\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok"});
    std::vector<std::string> lines;
    bool body_seen = false;
    // Called once per header line, the status line included, and never after a body block.
    cli.OnHeaderData = [&] {
      EXPECT_FALSE(body_seen);
      lines.push_back(cli.LastHeaderLine());
    };
    cli.OnDocData = [&](const char*, int) { body_seen = true; };
    EXPECT_EQ(cli.Get(), "returned");
    EXPECT_EQ(lines, (std::vector<std::string>{"HTTP/1.1 200 OK", "Server: s", "Date: d", "Content-Type: text/plain",
                                               "Content-Length: 2"}));
  }
}

TEST(HttpCliCore, AnEmptyBodyRaisesNoDocData) {
  TScriptedCli cli;
  cli.URL = "http://h/empty";
  // A Content-Length of 0 gives no block to hand on, so OnDocData is never called.
  cli.network.answers.push_back({Answer("200 OK", "", "")});
  int blocks = 0;
  cli.OnDocData = [&](const char*, int) { ++blocks; };
  EXPECT_EQ(cli.Get(), "returned");
  EXPECT_EQ(blocks, 0);
  EXPECT_EQ(cli.stream.Size(), 0);
  EXPECT_TRUE(cli.AnswerComplete());
}

TEST(HttpCliCore, FollowsARelocationAndKeepsOnlyTheLastBody) {
  for (size_t piece : kPieceSizes) {
    SCOPED_TRACE(piece);
    TScriptedCli cli;
    cli.network.piece_size = piece;
    cli.URL = "http://h/dir/a.zip";
    // "b.zip" is relative, so it is taken against the directory of the URL: /dir/b.zip.
    cli.network.answers.push_back({Answer("302 Found", "Location: b.zip\r\n", "moved to b")});
    cli.network.answers.push_back({Answer("200 OK", "", "the real file")});
    std::vector<int64_t> counts;
    bool second_started = false;
    cli.OnDocData = [&](const char*, int length) {
      counts.push_back(cli.RcvdCount());
      // The first block of the 200 answer, which shows whether the count restarted.
      if (cli.StatusCode() == 200 && !second_started) {
        EXPECT_EQ(cli.RcvdCount(), length) << "the count starts again with each answer";
        second_started = true;
      }
    };
    EXPECT_EQ(cli.Get(), "returned");
    EXPECT_EQ(cli.stream.Bytes(), "the real file");
    EXPECT_EQ(cli.RcvdCount(), 13);
    EXPECT_EQ(counts.back(), 13);
    EXPECT_TRUE(second_started);
    EXPECT_EQ(cli.StatusCode(), 200);
    // The relocation's answer ended by its length on a connection that then closed, which counts
    // 2, as in the chain test below.
    EXPECT_EQ(cli.LocationChangeCurCount(), 2);
    ASSERT_EQ(cli.network.requests.size(), 2u);
    EXPECT_EQ(RequestLine(cli.network.requests[1]), "GET /dir/b.zip HTTP/1.0");
    EXPECT_EQ(cli.CurrentUrl().path, "/dir/b.zip");
  }
}

TEST(HttpCliCore, CutsTheStreamBackToWhereTheRelocatedBodyBegan) {
  TScriptedCli cli;
  // The stream already holds 4 bytes; the relocation's "old" is written after them and cut away
  // again, so only "new" follows them.
  cli.stream.Write("kept", 4);
  cli.URL = "http://h/a";
  cli.network.answers.push_back({Answer("301 Moved", "Location: /b\r\n", "old")});
  cli.network.answers.push_back({Answer("200 OK", "", "new")});
  EXPECT_EQ(cli.Get(), "returned");
  EXPECT_EQ(cli.stream.Bytes(), "keptnew");
}

struct ChainCase {
  const char* name;
  std::string answer;   // sent for every request
  bool close;
  int followed;         // requests that were relocations
  int count;            // relocation count at the end
  size_t connections;
};

// With two counted per relocation the count reaches 4 after two are followed and a third would
// make 6; with one each it reaches 5 and a sixth would make 6; so 5 is the most the count may
// reach, and the answer that would pass it is kept as the result.
TEST(HttpCliCore, RefusesARelocationThatTakesTheCountPastTheLimit) {
  const ChainCase cases[] = {
      {"ended by length: two each", Answer("302 Found", "Location: /next\r\n", "body"), true, 2, 4, 3},
      {"no body to read: two each", "HTTP/1.1 302 Found\r\nLocation: /next\r\n\r\n", true, 2, 4, 3},
      {"ended by the close: one each", "HTTP/1.0 303 See Other\r\nLocation: /next\r\n\r\nbody", true, 5, 5, 6},
      {"kept alive: one each", Answer("302 Found", "Connection: keep-alive\r\nLocation: /next\r\n", "body"), false, 5, 5,
       1},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedCli cli;
    cli.URL = "http://h/start";
    // Ten answers, more than any case asks for.
    for (int i = 0; i < 10; ++i) cli.network.answers.push_back({c.answer, c.close});
    EXPECT_EQ(cli.Get(), "returned") << "a 3xx answer is no failure";
    EXPECT_EQ(cli.network.requests.size(), static_cast<size_t>(c.followed + 1));
    EXPECT_EQ(cli.LocationChangeCurCount(), c.count);
    // The status is the refused answer's own.
    EXPECT_EQ(cli.StatusCode(), c.answer.find("303") != std::string::npos ? 303 : 302);
    // Answers that close mean a new connection for every request; the kept-alive case uses one for
    // all.
    EXPECT_EQ(cli.network.opens.size(), c.connections);
    // The refused answer's body is the one kept; the case without a body keeps nothing.
    EXPECT_EQ(cli.stream.Bytes(), c.answer.find("body") != std::string::npos ? "body" : "")
        << "the refused answer's body stays";
  }
}

TEST(HttpCliCore, FollowsNoRelocationWhenTold) {
  TScriptedCli cli;
  cli.FollowRelocation = false;
  cli.URL = "http://h/a";
  cli.network.answers.push_back({Answer("302 Found", "Location: /b\r\n", "moved")});
  EXPECT_EQ(cli.Get(), "returned");
  EXPECT_EQ(cli.network.requests.size(), 1u);
  EXPECT_EQ(cli.stream.Bytes(), "moved");
}

// The Host line names the port only when it is not 80, and each answer closes, so each URL gets
// its own connection.
TEST(HttpCliCore, NamesThePortOfEachRequestInItsHostLine) {
  TScriptedCli cli;
  cli.URL = "http://h:8080/a";
  cli.network.answers.push_back({Answer("302 Found", "Location: http://other:8081/b\r\n", "")});
  cli.network.answers.push_back({Answer("302 Found", "Location: http://third/c\r\n", "")});
  cli.network.answers.push_back({Answer("200 OK", "", "x")});
  EXPECT_EQ(cli.Get(), "returned");
  ASSERT_EQ(cli.network.requests.size(), 3u);
  EXPECT_EQ(HostLine(cli.network.requests[0]), "Host: h:8080");
  EXPECT_EQ(HostLine(cli.network.requests[1]), "Host: other:8081");
  EXPECT_EQ(HostLine(cli.network.requests[2]), "Host: third");
  EXPECT_EQ(cli.network.opens, (std::vector<std::string>{"h:8080", "other:8081", "third:80"}));
}

TEST(HttpCliCore, ARelocationToAPortThatIsNoNumberSendsNothingMore) {
  for (const bool keep_alive : {false, true}) {
    SCOPED_TRACE(keep_alive ? "kept alive" : "closed");
    TScriptedCli cli;
    cli.URL = "http://h/a";
    // Appending a std::string keeps the three NUL bytes, which a C string would cut off.
    const std::string location = "Location: http://h:http" + std::string(3, '\0') + "/x\r\n";
    // Kept alive or closed, the bad port is refused before any second request or connection.
    cli.network.answers.push_back({Answer("302 Found", (keep_alive ? "Connection: keep-alive\r\n" : "") + location, ""),
                           !keep_alive});
    cli.network.answers.push_back({Answer("200 OK", "", "never")});
    EXPECT_EQ(cli.Get(), "raised 404 " + kBadPort);
    EXPECT_EQ(cli.network.requests.size(), 1u);
    EXPECT_EQ(cli.network.opens.size(), 1u);
    // The relocation's empty body is all there was; "never" is not fetched.
    EXPECT_EQ(cli.stream.Bytes(), "");
  }
}

TEST(HttpCliCore, ReusesAConnectionKeptAliveForTheSameServer) {
  TScriptedCli cli;
  cli.URL = "http://h:8080/a";
  // The keep-alive word is read in any case, and Proxy-Connection asks for the same.
  cli.network.answers.push_back({Answer("200 OK", "Connection: Keep-Alive\r\n", "one"), false});
  cli.network.answers.push_back({Answer("200 OK", "Proxy-Connection: keep-alive\r\n", "two"), false});
  cli.network.answers.push_back({Answer("200 OK", "", "three")});
  EXPECT_EQ(cli.Get(), "returned");
  cli.stream.Truncate(0);
  // Only the host's case differs, and the same connection is used: host names are compared
  // ignoring case.
  cli.URL = "http://H:8080/b";
  EXPECT_EQ(cli.Get(), "returned");
  EXPECT_EQ(cli.stream.Bytes(), "two");
  EXPECT_EQ(cli.network.opens.size(), 1u) << "one connection, two requests";
  EXPECT_EQ(cli.network.closes, 0);
  cli.URL = "http://h:8081/c";
  EXPECT_EQ(cli.Get(), "returned");
  EXPECT_EQ(cli.network.opens.size(), 2u) << "another port needs another connection";
  // One close for the kept connection when the port changed, one for the third answer, which did
  // not ask to be kept alive.
  EXPECT_EQ(cli.network.closes, 2);
}

TEST(HttpCliCore, KeepsNoConnectionThatCannotBeTrusted) {
  struct Case {
    const char* name;
    TAnswer answer;
  } cases[] = {
      {"no keep-alive asked", {Answer("200 OK", "", "x"), false}},
      {"close wins", {Answer("200 OK", "Connection: keep-alive, close\r\n", "x"), false}},
      {"bytes after the answer", {Answer("200 OK", "Connection: keep-alive\r\n", "x") + "junk", false}},
      {"body until the close", {"HTTP/1.0 200 OK\r\nConnection: keep-alive\r\n\r\nx", true}},
      // Chunks are no HTTP/1.0, and a length beside them is ignored: the
      // answer may end elsewhere for something on the way.
      {"chunked in HTTP/1.0",
       {"HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n", false}},
      {"chunked beside a length",
       {"HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nTransfer-Encoding: chunked\r\nContent-Length: 1\r\n\r\n"
        "1\r\nx\r\n0\r\n\r\n",
        false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedCli cli;
    cli.URL = "http://h/a";
    // Each first answer is one whose connection the client must not keep, whether or not the
    // server closes it.
    cli.network.answers.push_back(c.answer);
    cli.network.answers.push_back({Answer("200 OK", "", "y")});
    EXPECT_EQ(cli.Get(), "returned");
    EXPECT_EQ(cli.stream.Bytes(), "x");
    // The client dropped the connection itself after the first answer.
    EXPECT_FALSE(cli.network.open);
    cli.URL = "http://h/b";
    EXPECT_EQ(cli.Get(), "returned");
    // The second get needed a connection of its own.
    EXPECT_EQ(cli.network.opens.size(), 2u);
  }
}

TEST(HttpCliCore, DropsAKeptConnectionThatTheServerClosesOrTalksOn) {
  for (bool talks : {false, true}) {
    SCOPED_TRACE(talks);
    TScriptedCli cli;
    cli.URL = "http://h/a";
    cli.network.answers.push_back({Answer("200 OK", "Connection: keep-alive\r\n", "x"), false});
    cli.network.answers.push_back({Answer("200 OK", "", "y")});
    // The first get leaves a connection kept alive and idle.
    cli.Get();
    if (talks) {
      // Bytes, or a close, reported while no transfer runs: the connection cannot be trusted for
      // another request.
      cli.Received("HTTP", 4);
    } else {
      cli.Closed();
    }
    // The client closes its side at once.
    EXPECT_FALSE(cli.network.open);
    EXPECT_EQ(cli.Get(), "returned");
    EXPECT_EQ(cli.network.opens.size(), 2u);
  }
}

// A server that closed a connection kept alive while it stood idle: the
// client learns it only once the next request has gone out on it.
TEST(HttpCliCore, SendsTheRequestAgainWhenAKeptConnectionDiedWhileIdle) {
  const TAnswer kept = {Answer("200 OK", "Connection: keep-alive\r\n", "one"), false};
  // Closes before any byte of the answer.
  const TAnswer dead = {"", true};  // closes before any byte of the answer
  const TAnswer fresh = {Answer("200 OK", "", "two")};
  struct Case {
    const char* name;
    std::vector<TAnswer> second_get;  // answers after the first get's
    bool complete;
    std::string body;
    size_t requests;  // of the second get
    size_t opens;     // in all
  } cases[] = {
      {"dead connection: sent again on a new one", {dead, fresh}, true, "two", 2, 2},
      {"only once: the new connection closing too is the end", {dead, dead, fresh}, false, "", 2, 2},
      {"part of an answer came: not sent again", {{"HTTP/1.", true}, fresh}, false, "", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedCli cli;
    cli.URL = "http://h/a";
    cli.network.answers.push_back(kept);
    for (const TAnswer& answer : c.second_get) cli.network.answers.push_back(answer);
    ASSERT_EQ(cli.Get(), "returned");
    cli.stream.Truncate(0);
    cli.URL = "http://h/b";
    EXPECT_EQ(cli.Get(), "returned");
    EXPECT_EQ(cli.AnswerComplete(), c.complete) << WideToUtf8(cli.IncompleteReason());
    EXPECT_EQ(cli.stream.Bytes(), c.body);
    // The first get's one request plus the second get's.
    ASSERT_EQ(cli.network.requests.size(), 1 + c.requests);
    for (size_t i = 1; i < cli.network.requests.size(); ++i) EXPECT_EQ(RequestLine(cli.network.requests[i]), "GET /b HTTP/1.0");
    EXPECT_EQ(cli.network.opens.size(), c.opens);
    if (!c.complete) {
      EXPECT_EQ(cli.StatusCode(), 0) << "no status line came";
    }
  }
}

TEST(HttpCliCore, ANewConnectionThatClosesAtOnceIsNotTriedAgain) {
  TScriptedCli cli;
  cli.URL = "http://h/a";
  // The first connection of this get closes at once; only a connection kept alive from before
  // earns a second try.
  cli.network.answers.push_back({"", true});
  cli.network.answers.push_back({Answer("200 OK", "", "never")});
  EXPECT_EQ(cli.Get(), "returned");
  EXPECT_FALSE(cli.AnswerComplete());
  EXPECT_EQ(cli.IncompleteReason(), L"connection closed before the status line");
  EXPECT_EQ(cli.network.requests.size(), 1u);
}

TEST(HttpCliCore, ARelocationOnAKeptConnectionThatDiedIsSentAgainAtTheSameCount) {
  TScriptedCli cli;
  cli.URL = "http://h/a";
  cli.network.answers.push_back({Answer("302 Found", "Connection: keep-alive\r\nLocation: /b\r\n", "moved"), false});
  cli.network.answers.push_back({"", true});
  cli.network.answers.push_back({Answer("200 OK", "", "the file")});
  EXPECT_EQ(cli.Get(), "returned");
  EXPECT_TRUE(cli.AnswerComplete());
  EXPECT_EQ(cli.stream.Bytes(), "the file");
  // The request is sent again after the kept connection died, but the relocation is still counted
  // only once.
  EXPECT_EQ(cli.LocationChangeCurCount(), 1) << "a relocation on a connection kept alive counts one";
  ASSERT_EQ(cli.network.requests.size(), 3u);
  EXPECT_EQ(RequestLine(cli.network.requests[1]), "GET /b HTTP/1.0");
  EXPECT_EQ(RequestLine(cli.network.requests[2]), "GET /b HTTP/1.0");
  EXPECT_EQ(cli.network.opens.size(), 2u);
}

struct FailureCase {
  const char* name;
  std::string url;
  std::string result;
  size_t opens;
};

TEST(HttpCliCore, SetsItsOwnFailures) {
  const FailureCase cases[] = {
      {"empty host", "http:///a", "raised 404 can't resolve hostname to IP address", 0},
      {"host with a line break", "http://a\r\nb/", "raised 404 can't resolve hostname to IP address", 0},
      {"host not found", "http://unknown.invalid/a", "raised 404 can't resolve hostname to IP address", 1},
      {"other scheme after the lookup", "ftp://h/a", "raised 501 Protocol \"ftp\" not implemented", 1},
      {"https of an unknown host", "https://unknown.invalid/a", "raised 404 can't resolve hostname to IP address", 1},
      {"connection refused", "http://refused/a", "raised 404 Connection refused (Error #10061)", 1},
      {"port that is a service name", "http://h:http/a", "raised 404 " + kBadPort, 0},
      {"port with control bytes", std::string("http://h:8\0\r\n/a", 15), "raised 404 " + kBadPort, 0},
      {"port 0", "http://h:0/a", "raised 404 " + kBadPort, 0},
      {"port past 65535", "http://h:65536/a", "raised 404 " + kBadPort, 0},
      {"port with a sign", "http://h:+80/a", "raised 404 " + kBadPort, 0},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedCli cli;
    cli.URL = c.url;
    cli.network.answers.push_back({Answer("200 OK", "", "never")});
    EXPECT_EQ(cli.Get(), c.result);
    EXPECT_EQ(cli.network.opens.size(), c.opens);
    EXPECT_TRUE(cli.network.requests.empty());
    EXPECT_FALSE(cli.AnswerComplete());
    EXPECT_EQ(cli.stream.Size(), 0);
  }
}

// "[]" would be looked up as an empty name, which the system answers with
// this computer's own addresses.
TEST(HttpCliCore, NeverConnectsToAnEmptyBracketedHost) {
  struct Case {
    const char* name;
    std::string url;
    std::string location;  // of the first answer; empty: none
    std::string proxy_list;
    std::string result;
    std::vector<std::string> opens;
  } cases[] = {
      {"URL", "http://[]/x", "", "", "raised 404 can't resolve hostname to IP address", {}},
      {"URL with a port", "http://[]:8080/x", "", "", "raised 404 can't resolve hostname to IP address", {}},
      {"relocation", "http://update.test/a", "http://[]/x", "", "raised 404 can't resolve hostname to IP address",
       {"update.test:80"}},
      {"relocation with a port", "http://update.test/a", "http://[]:81/", "",
       "raised 404 can't resolve hostname to IP address", {"update.test:80"}},
      {"proxy entry", "http://update.test/a", "", "[]:3128", "returned", {"update.test:80"}},
      {"proxy entry of the scheme", "http://update.test/a", "", "http=[]:3128;proxy.test:3128", "returned",
       {"update.test:80 via proxy.test:3128"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedCli cli;
    const std::string list = c.proxy_list;
    // The lambda takes the list by value, so it owns its copy.
    cli.ProxyFor = [list](const TUrlParts& url) { return ProxyForScheme(list, url.scheme); };
    cli.URL = c.url;
    if (!c.location.empty()) cli.network.answers.push_back({Answer("302 Found", "Location: " + c.location + "\r\n", "")});
    cli.network.answers.push_back({Answer("200 OK", "", "the file")});
    EXPECT_EQ(cli.Get(), c.result);
    EXPECT_EQ(cli.network.opens, c.opens);
    // Each connection carried exactly one request.
    EXPECT_EQ(cli.network.requests.size(), c.opens.size()) << "no request with \"Host: []\"";
  }
}

TEST(HttpCliCore, EndsHostileAnswersAsFailures) {
  const ResultCase cases[] = {
      {"header line too long", "HTTP/1.1 200 OK\r\nX: " + std::string(70000, 'a') + "\r\n\r\n",
       "raised 404 header line longer than 65536 bytes", 404, ""},
      {"bad content-length", "HTTP/1.1 200 OK\r\nContent-Length: 0x10\r\n\r\n",
       "raised 404 Content-Length is not a plain decimal number", 404, ""},
      {"chunk size too large",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\nFFFFFFFFFFFFFFFFF\r\n",
       "raised 404 chunk size does not fit 63 bits", 404, "a"},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedCli cli;
    cli.URL = "http://h/a";
    // The server leaves the connection open, yet the client drops it after each of these failures.
    cli.network.answers.push_back({c.answer, false});
    EXPECT_EQ(cli.Get(), c.result);
    EXPECT_EQ(cli.stream.Bytes(), c.body);
    EXPECT_FALSE(cli.network.open);
  }
}

struct IncompleteCase {
  const char* name;
  std::string answer;
  int status;
  std::wstring reason;
  std::string body;
};

TEST(HttpCliCore, TellsWhenTheConnectionClosedBeforeTheAnswerWasWhole) {
  // Each stage of the answer has its own reason for being cut short.
  const IncompleteCase cases[] = {
      {"nothing", "", 0, L"connection closed before the status line", ""},
      {"part of a status line", "HTTP/1.", 0, L"connection closed before the status line", ""},
      {"header cut short", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", 200,
       L"connection closed before the end of the header", ""},
      {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", 200,
       L"connection closed after 3 of 10 body bytes", "abc"},
      {"last chunk missing", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", 200,
       L"connection closed before the last chunk of the body", "abc"},
  };
  for (const IncompleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedCli cli;
    cli.URL = "http://h/a";
    // A first get with the phrase "Fine", so a later answer without a status line shows what
    // phrase is left over.
    cli.network.answers.push_back({Answer("200 Fine", "", "")});
    ASSERT_EQ(cli.Get(), "returned");
    cli.network.answers.push_back({c.answer, true});
    // A close before the answer's end does not raise; it is told by AnswerComplete and
    // IncompleteReason.
    EXPECT_EQ(cli.Get(), "returned") << "a closed connection is no failure of the client's own";
    EXPECT_EQ(cli.StatusCode(), c.status) << "0 when no status line came";
    if (c.status == 0) {
      EXPECT_EQ(cli.ReasonPhrase(), "Fine") << "the phrase of the get operation before";
    }
    EXPECT_FALSE(cli.AnswerComplete());
    EXPECT_EQ(cli.IncompleteReason(), c.reason);
    EXPECT_EQ(cli.stream.Bytes(), c.body);
  }
}

TEST(HttpCliCore, ABodyThatRunsUntilTheCloseIsWhole) {
  TScriptedCli cli;
  cli.URL = "http://h/a";
  // HTTP/1.0 with no length: the close is the body's end, so the body is whole.
  cli.network.answers.push_back({"HTTP/1.0 200 OK\r\n\r\nall of it", true});
  EXPECT_EQ(cli.Get(), "returned");
  EXPECT_TRUE(cli.AnswerComplete());
  EXPECT_EQ(cli.IncompleteReason(), L"");
  EXPECT_EQ(cli.stream.Bytes(), "all of it");
}

TEST(HttpCliCore, AbortDuringTheBodyKeepsWhatWasStored) {
  TScriptedCli cli;
  cli.network.piece_size = 100;
  cli.URL = "http://h/a";
  // Pieces of 100 bytes, so the handler is called many times before the 1000-byte body's end.
  cli.network.answers.push_back({Answer("200 OK", "", std::string(1000, 'x')), false});
  int64_t count_at_abort = 0;
  cli.OnDocData = [&](const char*, int) {
    // Aborts once, at the first block that brings the count to 300 or more.
    if (cli.RcvdCount() >= 300 && count_at_abort == 0) {
      count_at_abort = cli.RcvdCount();
      cli.Abort();
    }
  };
  EXPECT_EQ(cli.Get(), "raised 404 Connection aborted on request");
  // The stream holds exactly what was counted at the abort; nothing arrives after it.
  EXPECT_EQ(cli.stream.Size(), count_at_abort);
  EXPECT_LT(count_at_abort, 1000);
  EXPECT_FALSE(cli.network.open);
  EXPECT_FALSE(cli.AnswerComplete());
}

TEST(HttpCliCore, AbortWhileTheHostIsLookedUpEndsTheTransfer) {
  TScriptedCli cli;
  cli.URL = "http://h/a";
  cli.network.answers.push_back({Answer("200 OK", "", "x")});
  cli.Start();
  // The lookup report is queued but not yet handed on.
  ASSERT_EQ(cli.Phase(), TTransferPhase::kOpening);
  // HostFound then answers false, so no connection is made and no request sent.
  cli.Abort();
  cli.RunNetwork();
  EXPECT_EQ(cli.Finish(), "raised 404 Connection aborted on request");
  EXPECT_TRUE(cli.network.requests.empty()) << "the lookup was cancelled";
}

TEST(HttpCliCore, HasNoTimeOutOfItsOwn) {
  TScriptedCli cli;
  cli.URL = "http://h/a";
  // The server sends 3 of 10 body bytes and neither sends more nor closes.
  cli.network.answers.push_back({"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false});
  // Nothing in the client ends the wait by itself.
  EXPECT_EQ(cli.Get(), "stalled");
  cli.Abort();
  // The bytes received before the abort stay in the stream.
  EXPECT_EQ(cli.Finish(), "raised 404 Connection aborted on request");
  EXPECT_EQ(cli.stream.Bytes(), "abc");
}

TEST(HttpCliCore, AbortOutsideATransferDropsTheConnectionAndSaysOK) {
  TScriptedCli cli;
  cli.URL = "http://h/a";
  // The connection is kept alive after the 404, so it is open when the transfer has ended.
  cli.network.answers.push_back({Answer("404 Not Found", "Connection: keep-alive\r\n", "x"), false});
  EXPECT_EQ(cli.Get(), "raised 404 Not Found");
  ASSERT_TRUE(cli.network.open);
  cli.Abort();
  EXPECT_FALSE(cli.network.open);
  // An abort outside a transfer leaves the status at 200 and the phrase at "OK".
  EXPECT_EQ(cli.StatusCode(), 200);
  EXPECT_EQ(cli.ReasonPhrase(), "OK");
}

TEST(HttpCliCore, AbortInThePassInWhichTheTransferEndedKeepsItsResult) {
  TScriptedCli cli;
  cli.URL = "http://h/a";
  cli.network.answers.push_back({Answer("404 Not Found", "Connection: keep-alive\r\n", "page"), false});
  cli.Start();
  cli.RunNetwork();
  ASSERT_TRUE(cli.TransferEnded());
  // The transfer ended, but Finish has not run yet.
  cli.Abort();
  EXPECT_FALSE(cli.network.open);
  EXPECT_EQ(cli.Finish(), "raised 404 Not Found") << "a failed answer never turns into 200 OK";
  EXPECT_EQ(cli.stream.Bytes(), "page");
}

TEST(HttpCliCore, AFailingStreamDropsTheConnection) {
  struct TFullDisk : TReceiveStream {
    int64_t size = 0;
    void Write(const char*, size_t length) override {
      // Any write that would take the size past 10 bytes fails.
      if (size + static_cast<int64_t>(length) > 10) throw EInOutError(101);
      size += static_cast<int64_t>(length);
    }
    int64_t Size() const override { return size; }
    void Truncate(int64_t to) override { size = to; }
  } disk;
  TScriptedCli cli;
  // The header of this answer is 40 bytes, so with 4-byte pieces the body comes in whole 4-byte
  // pieces: 4 and 8 fit, 12 would not, and 8 stays.
  cli.network.piece_size = 4;
  cli.URL = "http://h/a";
  cli.network.answers.push_back({Answer("200 OK", "", std::string(100, 'x')), false});
  cli.RcvdStream = &disk;
  // The stream's error is not raised by the get operation; it is reported as the reason the answer
  // is incomplete.
  EXPECT_EQ(cli.Get(), "returned");
  EXPECT_EQ(disk.size, 8);
  EXPECT_FALSE(cli.network.open);
  EXPECT_FALSE(cli.AnswerComplete());
  EXPECT_EQ(cli.IncompleteReason(), InOutErrorMessage(101));
}

TEST(HttpCliCore, AFailingHandlerDropsTheConnection) {
  TScriptedCli cli;
  cli.URL = "http://h/a";
  cli.network.answers.push_back({Answer("200 OK", "", "abc"), false});
  // A handler that throws ends the transfer the way a failing stream does: the connection is
  // dropped and the message becomes the reason.
  cli.OnHeaderData = [] { throw std::runtime_error("handler failed"); };
  EXPECT_EQ(cli.Get(), "returned");
  EXPECT_FALSE(cli.network.open);
  EXPECT_FALSE(cli.AnswerComplete());
  EXPECT_EQ(cli.IncompleteReason(), L"handler failed");
}

TEST(HttpCliCore, ALineBreakInTheUrlIsPercentEncoded) {
  TScriptedCli cli;
  cli.URL = "http://h/a.zip\r\nX-Injected: 1\r\n\r\nGET /other";
  cli.network.answers.push_back({Answer("200 OK", "", "")});
  EXPECT_EQ(cli.Get(), "returned");
  ASSERT_EQ(cli.network.requests.size(), 1u);
  // CR, LF and space in the path are percent-encoded, so the injected text stays inside the
  // request line.
  EXPECT_EQ(RequestLine(cli.network.requests[0]), "GET /a.zip%0D%0AX-Injected:%201%0D%0A%0D%0AGET%20/other HTTP/1.0");
  EXPECT_EQ(cli.network.requests[0].find("\r\nX-Injected"), std::string::npos);
}

TEST(HttpCliCore, FetchesHttpsOverASecureConnectionOnPort443) {
  TScriptedCli cli;
  cli.URL = "http://h/a";
  cli.network.answers.push_back({Answer("301 Moved", "Location: https://h/b\r\n", "")});
  cli.network.answers.push_back({Answer("302 Found", "Location: /c\r\n", "")});
  cli.network.answers.push_back({Answer("302 Found", "Location: HTTPS://other:8443/d\r\n", "")});
  cli.network.answers.push_back({Answer("200 OK", "", "secure body")});
  // Three relocations on connections that close count 2 each, so the limit is raised to 6 to let
  // all three through.
  cli.LocationChangeMaxCount = 6;
  EXPECT_EQ(cli.Get(), "returned");
  EXPECT_EQ(cli.stream.Bytes(), "secure body");
  EXPECT_EQ(cli.LocationChangeCurCount(), 6) << "each relocation counts as any other";
  // The relative "/c" keeps https and port 443; the scheme is read in any case, and each answer
  // closes, so every request has a new connection.
  EXPECT_EQ(cli.network.opens, (std::vector<std::string>{"h:80", "secure h:443", "secure h:443", "secure other:8443"}));
  ASSERT_EQ(cli.network.requests.size(), 4u);
  // 443 is the default port for https and is not named.
  EXPECT_EQ(HostLine(cli.network.requests[1]), "Host: h");
  EXPECT_EQ(HostLine(cli.network.requests[3]), "Host: other:8443");
}

TEST(HttpCliCore, ReusesAKeptConnectionOnlyForTheSameScheme) {
  TScriptedCli cli;
  cli.URL = "https://h/a";
  cli.network.answers.push_back({Answer("200 OK", "Connection: keep-alive\r\n", "one"), false});
  cli.network.answers.push_back({Answer("200 OK", "Connection: keep-alive\r\n", "two"), false});
  cli.network.answers.push_back({Answer("200 OK", "", "three")});
  EXPECT_EQ(cli.Get(), "returned");
  // Naming 443 explicitly is the same server as leaving it out, so the secure connection is
  // reused.
  cli.URL = "https://h:443/b";
  EXPECT_EQ(cli.Get(), "returned");
  EXPECT_EQ(cli.network.opens.size(), 1u) << "one secure connection, two requests";
  // The same host and port over plain http is another route and gets a plain connection of its
  // own.
  cli.URL = "http://h:443/c";
  EXPECT_EQ(cli.Get(), "returned");
  EXPECT_EQ(cli.network.opens, (std::vector<std::string>{"secure h:443", "h:443"}));
  // 443 is not the default port for http, so the Host line names it.
  EXPECT_EQ(HostLine(cli.network.requests[2]), "Host: h:443");
}

TEST(HttpCliCore, RefusesARelocationFromHttpsToHttp) {
  // The scheme is read in any case and the port is no exception: every relocation to plain http is
  // refused.
  for (const char* location : {"http://h/b", "HTTP://other:443/b"}) {
    SCOPED_TRACE(location);
    TScriptedCli cli;
    cli.URL = "https://h/a";
    cli.network.answers.push_back({Answer("302 Found", std::string("Location: ") + location + "\r\n", "moved")});
    cli.network.answers.push_back({Answer("200 OK", "", "plain body")});
    EXPECT_EQ(cli.Get(), "returned");
    EXPECT_EQ(cli.StatusCode(), 302);
    EXPECT_FALSE(cli.AnswerComplete());
    // The refusal does not raise; the transfer ends incomplete with the 302 as its status.
    EXPECT_EQ(cli.IncompleteReason(), L"relocation from https to http refused");
    EXPECT_EQ(cli.network.opens.size(), 1u) << "no plain connection is made";
    EXPECT_FALSE(cli.network.open);
  }
}

TEST(HttpCliCore, ABrokenConnectionEndsTheTransferIncomplete) {
  struct Case {
    const char* name;
    std::string bytes;
    int status;
  } cases[] = {
      {"before the status line", "", 0},
      {"in a body that runs until the close", "HTTP/1.0 200 OK\r\n\r\nhalf", 200},
      {"in a body of known length", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nhalf", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedCli cli;
    cli.URL = "https://h/a";
    // The server neither closes nor sends more, so the transfer waits for the break reported
    // below.
    cli.network.answers.push_back({c.bytes, false});
    cli.Start();
    cli.RunNetwork();
    ASSERT_FALSE(cli.TransferEnded());
    // The text given to Broken becomes the reason the answer is incomplete, whatever stage was
    // reached.
    cli.Broken("connection closed without the server's TLS closing notice");
    EXPECT_EQ(cli.Finish(), "returned");
    // The status is that of whatever status line came before the break.
    EXPECT_EQ(cli.StatusCode(), c.status);
    EXPECT_FALSE(cli.AnswerComplete());
    EXPECT_EQ(cli.IncompleteReason(), L"connection closed without the server's TLS closing notice");
    EXPECT_FALSE(cli.network.open);
  }
}

TEST(HttpCliCore, ABrokenKeptConnectionIsDropped) {
  TScriptedCli cli;
  cli.URL = "https://h/a";
  cli.network.answers.push_back({Answer("200 OK", "Connection: keep-alive\r\n", "x"), false});
  cli.network.answers.push_back({Answer("200 OK", "", "y")});
  EXPECT_EQ(cli.Get(), "returned");
  // Broken while idle drops the kept connection but leaves the last transfer's result as it was.
  cli.Broken("bad record");
  EXPECT_FALSE(cli.network.open);
  EXPECT_TRUE(cli.AnswerComplete()) << "the last transfer's result stands";
  EXPECT_EQ(cli.Get(), "returned");
  EXPECT_EQ(cli.network.opens.size(), 2u);
}

TEST(HttpCliCore, StartsEachGetWithStatusZero) {
  TScriptedCli cli;
  cli.URL = "http://h/a";
  cli.network.answers.push_back({Answer("200 OK", "", "x")});
  cli.Get();
  // A new get begins with status 0 and count 0; the phrase of the last get stays.
  cli.Start();
  EXPECT_EQ(cli.StatusCode(), 0);
  EXPECT_EQ(cli.RcvdCount(), 0);
  EXPECT_EQ(cli.ReasonPhrase(), "OK");
  // A second Start while a transfer runs throws.
  EXPECT_THROW(cli.Start(), EInvalidOperation) << "one transfer at a time";
}

// Through a proxy: plain HTTP asks the proxy for the whole URL, HTTPS goes
// to the server through the proxy's tunnel (the transport's business) with
// the request as always; each URL of a transfer gets its own route.
TEST(HttpCliCore, AsksAProxyForTheWholeUrlAndTunnelsSecureOnes) {
  TScriptedCli cli;
  // Asked for each URL of a transfer; no proxy means a direct connection.
  cli.ProxyFor = [](const TUrlParts& url) -> std::optional<TProxyServer> {
    if (url.host == "direct.test") return std::nullopt;
    return TProxyServer{"proxy.test", 3128};
  };
  struct Case {
    const char* url;
    const char* request_line;
    const char* open;
  } cases[] = {
      {"http://update.test/a?b=1", "GET http://update.test/a?b=1 HTTP/1.0", "update.test:80 via proxy.test:3128"},
      {"http://update.test:8080/a", "GET http://update.test:8080/a HTTP/1.0", "update.test:8080 via proxy.test:3128"},
      {"http://[::1]:8080/a", "GET http://[::1]:8080/a HTTP/1.0", "::1:8080 via proxy.test:3128"},
      {"https://update.test/a", "GET /a HTTP/1.0", "secure update.test:443 via proxy.test:3128"},
      {"http://direct.test/a", "GET /a HTTP/1.0", "direct.test:80"},
  };
  for (const Case& c : cases) {
    // A fresh network for each case, so requests[0] below is this case's own.
    cli.network = {};
    cli.URL = c.url;
    cli.network.answers.push_back({Answer("200 OK", "", "x")});
    EXPECT_EQ(cli.Get(), "returned") << c.url;
    ASSERT_EQ(cli.network.requests.size(), 1u) << c.url;
    EXPECT_EQ(RequestLine(cli.network.requests[0]), c.request_line);
    EXPECT_EQ(cli.network.opens, std::vector<std::string>{c.open});
  }
  // After the loop the network is the last case's: direct requests name the host in the Host line
  // as usual.
  EXPECT_EQ(HostLine(cli.network.requests[0]), "Host: direct.test");
}

TEST(HttpCliCore, NamesTheProxyInItsFailuresAndFailsOnItsCallForALogin) {
  struct Case {
    const char* what;
    std::string proxy_host;
    std::optional<std::string> answer;
    std::string result;
  } cases[] = {
      {"refused", "refused", std::nullopt, "raised 404 proxy refused:3128: Connection refused (Error #10061)"},
      {"not found", "unknown.invalid", std::nullopt,
       "raised 404 proxy unknown.invalid:3128: can't resolve hostname to IP address"},
      {"407", "proxy.test", Answer("407 Proxy Authentication Required", "", "login"),
       "raised 407 Proxy Authentication Required (the proxy proxy.test:3128 asks for a login; the game starter "
       "cannot log in to a proxy)"},
  };
  for (const Case& c : cases) {
    TScriptedCli cli;
    // Captures the case by reference; the client is used only within this iteration.
    cli.ProxyFor = [&](const TUrlParts&) { return std::optional<TProxyServer>(TProxyServer{c.proxy_host, 3128}); };
    cli.URL = "http://update.test/a";
    if (c.answer) cli.network.answers.push_back({*c.answer});
    EXPECT_EQ(cli.Get(), c.result) << c.what;
  }
}

TEST(HttpCliCore, AKeptConnectionServesOnlyTheSameRoute) {
  TScriptedCli cli;
  bool through_proxy = false;
  cli.ProxyFor = [&](const TUrlParts&) {
    return through_proxy ? std::optional<TProxyServer>(TProxyServer{"proxy.test", 3128}) : std::nullopt;
  };
  cli.URL = "http://update.test/a";
  cli.network.answers.push_back({Answer("200 OK", "Connection: keep-alive\r\n", "a"), false});
  cli.network.answers.push_back({Answer("200 OK", "", "b")});
  EXPECT_EQ(cli.Get(), "returned");
  // The same URL now goes through a proxy, so the connection kept from the direct get is not used.
  through_proxy = true;
  EXPECT_EQ(cli.Get(), "returned");
  EXPECT_EQ(cli.network.opens, (std::vector<std::string>{"update.test:80", "update.test:80 via proxy.test:3128"}));
}

}  // namespace
}  // namespace gs

namespace gs {
namespace {

// A readable name for each end, so a mismatch reports names and not numbers.
std::string EndName(TTransferEnd end) {
  switch (end) {
    case TTransferEnd::kWholeBody: return "whole body";
    case TTransferEnd::kCutShort: return "cut short";
    case TTransferEnd::kHttpStatus: return "http status";
    case TTransferEnd::kClientFailure: return "client failure";
    case TTransferEnd::kAborted: return "aborted";
  }
  return "?";
}

// One transfer of one answer, with what the outcome must say.
struct OutcomeCase {
  const char* name;
  std::string url;
  std::string answer;  // closed after it
  // When set, the transfer is aborted at the first body block.
  bool abort_at_body = false;
  TTransferEnd end;
  int status;
  std::string reason_phrase;
  // Empty when the answer was not cut short.
  std::wstring cut_reason;
};

// How a transfer ends is the client's one result, whatever the get operation
// raises: the caller never reads it back from a status code and a phrase.
TEST(HttpCliCore, TellsHowEachTransferEnded) {
  const std::string body = std::string(600, 'b');
  // Statuses from 300 end as kHttpStatus even when the body was cut short, 2xx answers cut short
  // end as kCutShort, the client's own failures carry their code and phrase, and an abort ends as
  // kAborted.
  const OutcomeCase cases[] = {
      {"whole 200", "http://h/a", Answer("200 OK", "", "abc"), false, TTransferEnd::kWholeBody, 200, "OK", L""},
      {"whole 206", "http://h/a", Answer("206 Partial Content", "", "abc"), false, TTransferEnd::kWholeBody, 206,
       "Partial Content", L""},
      {"body until the close", "http://h/a", "HTTP/1.0 200 OK\r\n\r\nall", false, TTransferEnd::kWholeBody, 200, "OK",
       L""},
      {"404 with its page", "http://h/a", Answer("404 Not Found", "", "<html>"), false, TTransferEnd::kHttpStatus, 404,
       "Not Found", L""},
      {"404 cut short", "http://h/a", "HTTP/1.1 404 Not Found\r\nContent-Length: 10\r\n\r\nab", false,
       TTransferEnd::kHttpStatus, 404, "Not Found", L""},
      {"401 is no failure, nor the file", "http://h/a", Answer("401 Unauthorized", "", "x"), false,
       TTransferEnd::kHttpStatus, 401, "Unauthorized", L""},
      {"3xx without a Location", "http://h/a", Answer("304 Not Modified", "", ""), false, TTransferEnd::kHttpStatus,
       304, "Not Modified", L""},
      {"200 cut short", "http://h/a", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false,
       TTransferEnd::kCutShort, 200, "OK", L"connection closed after 3 of 10 body bytes"},
      {"closed before the status line", "http://h/a", "", false, TTransferEnd::kCutShort, 0, "",
       L"connection closed before the status line"},
      {"host not found", "http://unknown.invalid/a", "", false, TTransferEnd::kClientFailure, 404,
       "can't resolve hostname to IP address", L""},
      {"connection refused", "http://refused/a", "", false, TTransferEnd::kClientFailure, 404,
       "Connection refused (Error #10061)", L""},
      {"other scheme", "ftp://h/a", "", false, TTransferEnd::kClientFailure, 501, "Protocol \"ftp\" not implemented",
       L""},
      {"unreadable answer", "http://h/a", "HTTP/1.1 200 OK\r\nContent-Length: 0x10\r\n\r\n", false,
       TTransferEnd::kClientFailure, 404, "Content-Length is not a plain decimal number", L""},
      {"aborted during the body", "http://h/a", Answer("200 OK", "", body), true, TTransferEnd::kAborted, 404,
       "Connection aborted on request", L""},
  };
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedCli cli;
    // Pieces of 100 bytes, so the 600-byte body comes in several blocks and the abort at the first
    // stops it before the end.
    cli.network.piece_size = 100;
    cli.URL = c.url;
    // The server closes after each answer, which is how "closed before the status line" and the
    // cut-short cases end.
    cli.network.answers.push_back({c.answer, true});
    if (c.abort_at_body) cli.OnDocData = [&](const char*, int) { cli.Abort(); };
    // Its text is not checked here: the outcome alone must tell how the transfer ended.
    cli.Get();
    const TTransferOutcome& outcome = cli.Outcome();
    EXPECT_EQ(EndName(outcome.end), EndName(c.end));
    EXPECT_EQ(outcome.status_code, c.status);
    // The phrase is checked only when a status line came.
    if (c.status != 0) {
      EXPECT_EQ(outcome.reason_phrase, c.reason_phrase);
    }
    EXPECT_EQ(WideToUtf8(outcome.cut_reason), WideToUtf8(c.cut_reason));
  }
}

}  // namespace
}  // namespace gs
