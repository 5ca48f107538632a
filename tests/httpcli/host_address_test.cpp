/*
 * Checks what host and port text may be used before any lookup: a dotted IPv4 address read as one
 * 32-bit number with the first part highest, ports as plain decimals from 1 to 65535, and which
 * host names may be looked up at all.
 */
#include "httpcli/host_address.h"

#include <gtest/gtest.h>

namespace gs {
namespace {

TEST(DottedIPv4, ReadsFourDecimalParts) {
  struct Case {
    const char* host;
    std::optional<uint32_t> expected;
  } cases[] = {
      {"127.0.0.1", 0x7F000001u},
      {"0.0.0.0", 0u},
      {"255.255.255.255", 0xFFFFFFFFu},
      {"10.1.2.3", 0x0A010203u},
      {"256.0.0.1", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"1.2.3.", std::nullopt},
      {"01.2.3.4", std::nullopt},
      {"1.2.3.4a", std::nullopt},
      {"example.jp", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(DottedIPv4(c.host), c.expected);
  }
}

TEST(PortNumber, TakesDecimalPortsOnly) {
  EXPECT_EQ(PortNumber("80"), 80);
  EXPECT_EQ(PortNumber("65535"), 65535);
  EXPECT_EQ(PortNumber("65536"), std::nullopt);
  EXPECT_EQ(PortNumber("0"), std::nullopt);
  EXPECT_EQ(PortNumber("http"), std::nullopt);
  EXPECT_EQ(PortNumber(""), std::nullopt);
  // A letter among digits ("8o") refuses the whole port.
  EXPECT_EQ(PortNumber("8o"), std::nullopt);
}

TEST(HostCanBeLookedUp, RefusesEmptyHostsAndBytesThatMayNotStandInARequest) {
  EXPECT_TRUE(HostCanBeLookedUp("update.example.jp"));
  EXPECT_FALSE(HostCanBeLookedUp(""));
  // Brackets are taken off before the name is judged, so "[]" is empty.
  EXPECT_FALSE(HostCanBeLookedUp("[]")) << "an empty name once the brackets are gone";
  EXPECT_TRUE(HostCanBeLookedUp("[::1]"));
  // A line break, a space or a DEL byte could end or change a request line, so such a host is
  // refused.
  EXPECT_FALSE(HostCanBeLookedUp("a\r\nX: y"));
  EXPECT_FALSE(HostCanBeLookedUp("a b"));
  EXPECT_FALSE(HostCanBeLookedUp("a\x7F"));
}

}  // namespace
}  // namespace gs
