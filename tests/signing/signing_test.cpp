// Reading the publisher's key and the DER signature, and hexadecimal texts.
#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "signing/der_signature.h"
#include "signing/publisher_key.h"

namespace gs {
namespace {

std::string Bytes(std::string_view hex) {
  const auto bytes = BytesOfHexText(hex);
  EXPECT_TRUE(bytes) << hex;
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// openssl ecparam -genkey -name prime256v1 | openssl ec -pubout
constexpr char kPem[] =
    "-----BEGIN PUBLIC KEY-----\n"
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEJ5x3LiyUG28Jve98/fGcm/BKrMr6\n"
    "MpXPVS6CPLSlMfVneBzFKsO254YHymJniwYHnLj68s30sa+JMEj5yC/JwA==\n"
    "-----END PUBLIC KEY-----\n";
constexpr char kPoint[] =
    "279c772e2c941b6f09bdef7cfdf19c9bf04aaccafa3295cf552e823cb4a531f5"
    "67781cc52ac3b6e78607ca62678b06079cb8faf2cdf4b1af893048f9c82fc9c0";

TEST(PublisherKey, PemOfOpensslGivesTheCurvePoint) {
  const auto key = P256KeyOfPem(kPem);
  ASSERT_TRUE(key);
  EXPECT_EQ(HexText(key->data(), key->size()), kPoint);
  // Blanks and CR LF around the text change nothing.
  std::string spaced = std::string("  \r\n") + kPem;
  for (size_t at; (at = spaced.find('\n', 4)) != std::string::npos && spaced[at - 1] != '\r';) {
    spaced.replace(at, 1, "\r\n");
  }
  EXPECT_EQ(P256KeyOfPem(spaced), key);
}

TEST(PublisherKey, OtherTextsAreNoKey) {
  const std::string pem = kPem;
  const std::string der = Bytes(std::string("3059301306072a8648ce3d020106082a8648ce3d03010703420004") + kPoint);
  ASSERT_TRUE(P256KeyOfDer(der));
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"no end line", pem.substr(0, pem.find("-----END"))},
      {"a character that is no Base64", [&] { std::string t = pem; t[40] = '*'; return t; }()},
      {"one digit less", [&] { std::string t = pem; t.erase(40, 1); return t; }()},
      {"two keys", pem + pem},
      {"private key", "-----BEGIN EC PRIVATE KEY-----\nMHcCAQEE\n-----END EC PRIVATE KEY-----\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(P256KeyOfPem(c.text));
  }
  const struct {
    const char* name;
    std::string der;
  } ders[] = {
      {"compressed point", der.substr(0, 26) + '\x02' + der.substr(27, 32)},
      {"other curve (P-384 OID end)", [&] { std::string t = der; t[22] = '\x22'; return t; }()},
      {"a byte more", der + '\0'},
      {"a byte less", der.substr(0, der.size() - 1)},
  };
  for (const auto& c : ders) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(P256KeyOfDer(c.der));
  }
}

constexpr char kR[] = "a38c1278d06892aa8ffef0438c4fff8a6bd0a455c4f7f2bb936b39017061c270";
constexpr char kS[] = "f8ca484276cf941fee2582417a6b64300aa837bb8e1c10d0ffba41723308463d";

TEST(DerSignature, BecomesRAndSOf32BytesEach) {
  const struct {
    const char* name;
    std::string der;
    std::string raw;
  } cases[] = {
      {"both with a leading zero", Bytes(std::string("3046022100") + kR + "022100" + kS), std::string(kR) + kS},
      {"short r and s", Bytes("3006020101020102"),
       std::string(62, '0') + "01" + std::string(62, '0') + "02"},
      {"r without leading zero", Bytes(std::string("3045022079") + (kR + 2) + "022100" + kS),
       std::string("79") + (kR + 2) + kS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto signature = P256SignatureOfDer(c.der);
    ASSERT_TRUE(signature);
    EXPECT_EQ(HexText(signature->data(), signature->size()), c.raw);
  }
}

TEST(DerSignature, MalformedSignaturesAreRefused) {
  const std::string good = Bytes(std::string("3046022100") + kR + "022100" + kS);
  const struct {
    const char* name;
    std::string der;
  } cases[] = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() - 1)},
      {"byte after the sequence", good + '\0'},
      {"wrong outer tag", "\x31" + good.substr(1)},
      {"outer length too long", good.substr(0, 1) + '\x47' + good.substr(2)},
      {"negative r", Bytes("3006020181020102")},
      {"zero r", Bytes("3006020100020102")},
      {"needless leading zero", Bytes("300702020001020102")},
      {"r of 33 significant bytes", Bytes("3027022201" + std::string(kR) + "020102")},
      {"one integer only", Bytes("3003020101")},
      {"three integers", Bytes("3009020101020102020103")},
      {"indefinite length", Bytes("3080020101020102" "0000")},
      {"long length form for a short length", Bytes("308106020101020102")},
      {"raw r||s instead of DER", Bytes(std::string(kR) + kS)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(P256SignatureOfDer(c.der));
  }
}

TEST(HexText, BothWays) {
  const uint8_t bytes[] = {0x00, 0x9f, 0xa0, 0xff};
  EXPECT_EQ(HexText(bytes, 4), "009fa0ff");
  EXPECT_EQ(BytesOfHexText("009FA0ff"), std::vector<uint8_t>(bytes, bytes + 4));
  EXPECT_EQ(BytesOfHexText(""), std::vector<uint8_t>());
  for (const char* bad : {"0", "0g", " 00", "00 ", "-1"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(BytesOfHexText(bad));
  }
}

}  // namespace
}  // namespace gs
