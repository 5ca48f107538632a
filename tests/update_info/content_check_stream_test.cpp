// A download's body checked on the way to its file: its limit and, signed,
// its exact content.
#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "core/memory_receive_stream.h"
#include "update_info/content_check_stream.h"

namespace gs {
namespace {

TExpectedContent ContentOf(std::string_view bytes) { return {bytes.size(), Sha256Of(bytes)}; }

// Feeds the body in pieces of the given size.
bool Receive(TContentCheckStream& stream, std::string_view body, size_t piece) {
  for (size_t at = 0; at < body.size(); at += piece) {
    stream.Write(body.data() + at, std::min(piece, body.size() - at));
  }
  return stream.Matches();
}

TEST(ContentCheckStream, TheExpectedBodyMatchesInAnyPieces) {
  const std::string body = "the whole file\r\n";
  for (size_t piece = 1; piece <= body.size(); ++piece) {
    TMemoryReceiveStream file;
    TContentCheckStream stream(file, TBodyCheck::Exactly(ContentOf(body)));
    EXPECT_TRUE(Receive(stream, body, piece)) << piece;
    EXPECT_EQ(file.Bytes(), body);
  }
}

TEST(ContentCheckStream, OtherBodiesDoNotMatch) {
  const std::string body = "the whole file\r\n";
  const TBodyCheck check = TBodyCheck::Exactly(ContentOf(body));
  for (const std::string& other : {std::string(), body.substr(0, 5), std::string("the whole fiLe\r\n")}) {
    TMemoryReceiveStream file;
    TContentCheckStream stream(file, check);
    EXPECT_FALSE(Receive(stream, other, 3)) << other;
  }
}

TEST(ContentCheckStream, ALongerBodyStopsAtTheLimitWithNothingMoreWritten) {
  const std::string body = "the whole file\r\n";
  for (const TBodyCheck& check : {TBodyCheck::Exactly(ContentOf(body)), TBodyCheck::AtMost(body.size())}) {
    TMemoryReceiveStream file;
    TContentCheckStream stream(file, check);
    stream.Write(body.data(), 10);
    EXPECT_THROW(stream.Write(body.data() + 10, body.size()), Exception);
    EXPECT_EQ(file.Bytes(), body.substr(0, 10));
  }
}

TEST(ContentCheckStream, ARelocatedAnswerStartsTheDigestAgain) {
  const std::string body = "final answer";
  TMemoryReceiveStream file;
  TContentCheckStream stream(file, TBodyCheck::Exactly(ContentOf(body)));
  stream.Write("moved", 5);
  stream.Truncate(0);
  EXPECT_TRUE(Receive(stream, body, 4));

  TMemoryReceiveStream other;
  TContentCheckStream cut(other, TBodyCheck::Exactly(ContentOf(body)));
  cut.Write("fix", 3);
  cut.Truncate(2);  // then the same bytes, but the digest can't take "x" back
  cut.Write("nal answer", 10);
  EXPECT_FALSE(cut.Matches());
}

TEST(ContentCheckStream, ALimitAloneTakesAnyBody) {
  TMemoryReceiveStream file;
  TContentCheckStream stream(file, TBodyCheck::AtMost(8));
  EXPECT_TRUE(Receive(stream, "12345678", 3));
}

// A continued body: the kept bytes count as the first of the file, so the
// size and the digest cover the whole file, and a damaged kept byte shows.
TEST(ContentCheckStream, KeptBytesAreCheckedWithTheRest) {
  const std::string body = "the whole file\r\n";
  for (const std::string& kept : {body.substr(0, 9), std::string("thE whole")}) {
    TMemoryReceiveStream file;
    file.Write(kept.data(), kept.size());
    TContentCheckStream stream(file, TBodyCheck::Exactly(ContentOf(body)));
    stream.TakeKept(kept.data(), kept.size());
    EXPECT_EQ(Receive(stream, body.substr(9), 3), kept == body.substr(0, 9)) << kept;
    EXPECT_EQ(file.Size(), static_cast<int64_t>(body.size()));
  }
  // The limit counts the kept bytes.
  TMemoryReceiveStream file;
  file.Write(body.data(), body.size());
  TContentCheckStream stream(file, TBodyCheck::Exactly(ContentOf(body)));
  stream.TakeKept(body.data(), body.size());
  EXPECT_THROW(stream.Write("x", 1), Exception);
  EXPECT_TRUE(stream.Overflowed());
}

}  // namespace
}  // namespace gs
