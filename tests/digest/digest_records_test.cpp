/*
 * Tests the text form of digest records and the rule for when a record may answer for its file.
 * Records written for a folder read back equal. Any damage, another format line or another folder
 * discards the whole text with one fault. RecordHolds agrees only for an equal stamp on a volume
 * that keeps stamps, recorded at least kRecordMargin after the last write and change, with every
 * digest kind asked for.
 */
#include "digest/digest_records.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/text.h"

namespace gs {
namespace {

// The folder the records belong to; reading them for another folder refuses them.
constexpr std::string_view kFolder = "C:\\ゲーム\\";

// Every field is offset by seed, so two samples differ in each field. The SHA-256 is set only when
// asked, so records with it and without it both round trip.
TDigestRecord SampleRecord(uint8_t seed, bool with_sha256) {
  TDigestRecord record;
  record.stamp.volume_serial = 0x0123456789abcdefULL + seed;
  for (size_t i = 0; i < record.stamp.file_id.size(); ++i) record.stamp.file_id[i] = static_cast<uint8_t>(seed + i);
  record.stamp.size = 1000u + seed;
  record.stamp.last_write_time = 133'000'000'000'000'000 + seed;
  record.stamp.change_time = 133'000'000'100'000'000 + seed;
  record.recorded_at = 133'000'001'000'000'000;
  record.digests.size = record.stamp.size;
  record.digests.sha1 = TSecHashDigest{0x01234567u + seed, 0x89abcdef, 0, 0xffffffff, 42};
  if (with_sha256) {
    TSha256Digest sha256{};
    sha256[0] = seed;
    sha256[31] = 0xfe;
    record.digests.sha256 = sha256;
  }
  return record;
}

TDigestRecords SampleRecords() {
  return {{"game.exe", SampleRecord(1, true)}, {"data\\絵.pak", SampleRecord(2, false)}};
}

TEST(DigestRecordsTest, TextGivesBackEveryRecord) {
  const std::string text = DigestRecordText(SampleRecords(), kFolder);
  const TReadRecords read = ReadDigestRecords(text, kFolder);
  ASSERT_TRUE(read.records) << WideToUtf8(read.fault);
  EXPECT_EQ(*read.records, SampleRecords());
  // A text of no records reads back as an empty set, not as a fault.
  EXPECT_TRUE(ReadDigestRecords(DigestRecordText({}, kFolder), kFolder).records);
}

TEST(DigestRecordsTest, AnyFaultOfTheFileDiscardsAllOfIt) {
  const std::string good = DigestRecordText(SampleRecords(), kFolder);
  struct Case {
    const char* what;
    std::function<std::string(std::string)> spoil;
    std::wstring fault;
  };
  const Case cases[] = {
      {"empty", [](std::string) { return std::string(); }, L"記録が壊れています"},
      {"cut in a record", [](std::string t) { return t.substr(0, t.size() / 2); }, L"記録が壊れています"},
      {"cut before its end line",
       [](std::string t) { return t.substr(0, t.rfind("end\t")); }, L"記録が壊れています"},
      {"last LF missing", [](std::string t) { return t.substr(0, t.size() - 1); }, L"記録が壊れています"},
      {"a digit changed",
       [](std::string t) {
         // Turns the first record's size 1001 into 2001, still a well-formed number, yet the whole
         // text is refused.
         t[t.find("\t1001\t") + 1] = '2';
         return t;
       },
       L"記録が壊れています"},
      {"a record added behind the end line", [](std::string t) { return t + "x\n"; }, L"記録が壊れています"},
      {"another format", [](std::string t) { return "game starter digest records 2" + t.substr(t.find('\n')); },
       L"別の版のプログラムの記録です"},
      {"no record file at all", [](std::string) { return std::string("hello\n"); }, L"記録が壊れています"},
      {"another folder", [](std::string) { return DigestRecordText(SampleRecords(), "D:\\game\\"); },
       L"別のフォルダの記録です"},
  };
  for (const Case& c : cases) {
    const TReadRecords read = ReadDigestRecords(c.spoil(good), kFolder);
    EXPECT_FALSE(read.records) << c.what;
    EXPECT_EQ(read.fault, c.fault) << c.what;
  }
}

TEST(DigestRecordsTest, RecordHoldsOnlyWhenEveryFieldIsAsRecordedAndOldEnough) {
  const TDigestRecord record = SampleRecord(3, true);
  TFileStamp same = record.stamp;
  // Set here because a stamp without it makes the record fail, as the stable-stamps case shows.
  same.volume_keeps_stamps = true;
  struct Case {
    const char* what;
    std::function<void(TFileStamp&, TDigestRecord&)> change;
    TDigestKinds kinds;
    bool holds;
  };
  // Most cases ask only for SHA-1, which every sample record has.
  const TDigestKinds sha1{.sha1 = true};
  const Case cases[] = {
      {"everything as recorded", [](TFileStamp&, TDigestRecord&) {}, sha1, true},
      {"signed mode's digest recorded", [](TFileStamp&, TDigestRecord&) {}, {.sha256 = true}, true},
      {"another volume", [](TFileStamp& s, TDigestRecord&) { ++s.volume_serial; }, sha1, false},
      {"another file ID", [](TFileStamp& s, TDigestRecord&) { s.file_id[15] ^= 1; }, sha1, false},
      {"another size", [](TFileStamp& s, TDigestRecord&) { ++s.size; }, sha1, false},
      {"written later", [](TFileStamp& s, TDigestRecord&) { ++s.last_write_time; }, sha1, false},
      {"changed later", [](TFileStamp& s, TDigestRecord&) { ++s.change_time; }, sha1, false},
      {"volume without stable stamps", [](TFileStamp& s, TDigestRecord&) { s.volume_keeps_stamps = false; }, sha1,
       false},
      {"written just inside the margin",
       [](TFileStamp& s, TDigestRecord& r) { r.recorded_at = s.last_write_time + kRecordMargin - 1; }, sha1, false},
      {"written just at the margin",
       [](TFileStamp& s, TDigestRecord& r) {
         // Exactly kRecordMargin after the last write holds. The change time is pulled back to the
         // last write in stamp and record alike, since the sample's later change time would fall
         // inside the margin.
         r.recorded_at = s.last_write_time + kRecordMargin;
         s.change_time = r.stamp.change_time = s.last_write_time;
       },
       sha1, true},
      {"changed inside the margin",
       [](TFileStamp& s, TDigestRecord& r) { r.recorded_at = s.change_time + kRecordMargin / 2; }, sha1, false},
      {"recorded before the file's times",
       [](TFileStamp& s, TDigestRecord& r) { r.recorded_at = s.change_time - kRecordMargin; }, sha1, false},
      {"digest not recorded",
       [](TFileStamp&, TDigestRecord& r) { r.digests.sha256.reset(); }, {.sha1 = true, .sha256 = true}, false},
  };
  for (const Case& c : cases) {
    // Fresh copies for each case, so one case's changes never reach the next.
    TFileStamp stamp = same;
    TDigestRecord changed = record;
    c.change(stamp, changed);
    EXPECT_EQ(RecordHolds(changed, stamp, c.kinds), c.holds) << c.what;
  }
}

}  // namespace
}  // namespace gs
