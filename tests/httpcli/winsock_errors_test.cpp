/*
 * Checks the text WinSockErrorDesc gives for a code. For the codes a failed connection reports it
 * must give exact words. Each code in the listed runs must get a text of its own. Codes outside
 * those runs get the fallback "Not a WinSock error". A last test checks the client's fixed failure
 * texts, including the "<text> (Error #<code>)" form built from a code.
 */
#include "httpcli/winsock_errors.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "httpcli/failure_texts.h"

namespace gs {
namespace {

TEST(WinSockErrorDesc, GivesTheTextsOfAFailedConnection) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {10048, "Address already in use"},   {10049, "Address not available"},
      {10050, "Network is down"},          {10051, "Network is unreachable"},
      {10053, "Connection aborted"},       {10054, "Connection reset by peer"},
      {10055, "No buffer space available"}, {10060, "Connection timed out"},
      {10061, "Connection refused"},       {10064, "Host is down"},
      {10065, "No route to host"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(WinSockErrorDesc(c.code), c.text);
  }
}

TEST(WinSockErrorDesc, EveryListedCodeHasADescriptionOfItsOwn) {
  // The listed codes are 0, six single codes and the closed runs 10035–10071, 10091–10093 and
  // 11001–11004.
  std::vector<int> codes = {0, 10004, 10009, 10013, 10014, 10022, 10024};
  for (int code = 10035; code <= 10071; ++code) codes.push_back(code);
  for (int code = 10091; code <= 10093; ++code) codes.push_back(code);
  for (int code = 11001; code <= 11004; ++code) codes.push_back(code);
  std::set<std::string> seen;
  for (int code : codes) {
    SCOPED_TRACE(code);
    const std::string text = WinSockErrorDesc(code);
    EXPECT_NE(text, "Not a WinSock error");
    // set::insert returns false for a text already seen, so two codes sharing one description fail
    // here, and the shared text is printed.
    EXPECT_TRUE(seen.insert(text).second) << text;
  }
}

TEST(WinSockErrorDesc, OtherCodesAreNoWinSockErrors) {
  // Most values sit just outside an edge of a listed run, such as 10034 and 10072 around
  // 10035–10071, so an off-by-one at a run's edge fails here.
  for (int code : {-1, 1, 10000, 10001, 10034, 10072, 10090, 10094, 11000, 11005, 10101}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(WinSockErrorDesc(code), "Not a WinSock error");
  }
}

TEST(FailureTexts, AreTheClientsOwnTexts) {
  EXPECT_EQ(WinSockFailureText(10061), "Connection refused (Error #10061)");
  EXPECT_EQ(ProtocolNotImplementedText("https"), "Protocol \"https\" not implemented");
  EXPECT_EQ(CantConnectText("bad port"), "can't connect: bad port");
  EXPECT_STREQ(kCantResolveText, "can't resolve hostname to IP address");
  EXPECT_STREQ(kAbortedText, "Connection aborted on request");
}

}  // namespace
}  // namespace gs
