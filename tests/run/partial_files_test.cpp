// Partial files of download lines: their names, their descriptions, which
// of them stay at the end of a run, and how a try of a transfer ends.
#include "run/partial_files.h"

#include <gtest/gtest.h>

#include "core/system/file_stamp.h"
#include "core/text.h"
#include "run/download_try.h"

namespace gs {
namespace {

constexpr char kUrl[] = "http://update.test/files/data.pak";

// The name is 28 characters: the four of "~gs_", sixteen in the middle and an eight-character
// suffix; it depends only on the URL, so the same URL always gives the same name and a changed
// path gives another.
TEST(PartialFiles, HaveOneNameForEachUrlAndNeverTheLocalFilesName) {
  const std::wstring name = PartialFileName(kUrl);
  EXPECT_EQ(name.size(), 4 + 16 + 8u);
  EXPECT_EQ(name.substr(0, 4), L"~gs_");
  EXPECT_EQ(name, PartialFileName(kUrl));
  EXPECT_NE(name, PartialFileName("http://update.test/files2/data.pak"));
  EXPECT_EQ(PartialInfoName(name), name + L".info");
  EXPECT_EQ(LeftoverKindOf(name), TLeftoverKind::kPartial);
  EXPECT_EQ(LeftoverKindOf(PartialInfoName(name)), TLeftoverKind::kPartialInfo);
}

// Only exact forms count as leftovers: upper-case hex digits, fifteen digits, an extra suffix
// after .partial.info, or a bare ~gs.tmp all give kNone, so such files are never swept.
TEST(PartialFiles, TellTheDownloadsLeftoversFromOtherFiles) {
  struct Case {
    const wchar_t* name;
    TLeftoverKind kind;
  } cases[] = {
      {L"~gs1a2b_0_0.tmp", TLeftoverKind::kOldTemporary},
      {L"~gs_0123456789abcdef.partial", TLeftoverKind::kPartial},
      {L"~gs_0123456789abcdef.partial.info", TLeftoverKind::kPartialInfo},
      {L"~gs_0123456789ABCDEF.partial", TLeftoverKind::kNone},
      {L"~gs_0123456789abcde.partial", TLeftoverKind::kNone},
      {L"~gs_0123456789abcdef.partial.bak", TLeftoverKind::kNone},
      {L"game.exe", TLeftoverKind::kNone},
      {L"~gs.tmp", TLeftoverKind::kNone},
      {L"digest_records.txt", TLeftoverKind::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(LeftoverKindOf(c.name), c.kind) << WideToUtf8(c.name);
}

// The description is CRLF lines in a fixed order: a header ending in version 1, url, total,
// validator, and an optional delta line; an unknown total or validator is written as "-", as the
// dated and built cases show.
TEST(PartialInfo, IsReadBackAsWrittenAndRefusedWhenItIsAnythingElse) {
  const TPartialInfo info{kUrl, {1073741824, "\"5f2a-40000000\""}, std::nullopt};
  const std::string text = PartialInfoText(info);
  EXPECT_EQ(text,
            "game starter partial download 1\r\nurl http://update.test/files/data.pak\r\n"
            "total 1073741824\r\nvalidator \"5f2a-40000000\"\r\n");
  EXPECT_EQ(ParsePartialInfo(text), info);
  const TPartialInfo dated{kUrl, {std::nullopt, "Thu, 17 Dec 2026 09:59:59 GMT"}, std::nullopt};
  EXPECT_EQ(ParsePartialInfo(PartialInfoText(dated)), dated);
  // Sixty-four lower-case characters are the form the delta line accepts; the bad cases below
  // reject sixty-three and upper case.
  const std::string index(64, 'a');
  const TPartialInfo built{kUrl, {1000, std::nullopt}, index};
  EXPECT_EQ(PartialInfoText(built), "game starter partial download 1\r\nurl http://update.test/files/data.pak\r\n"
                                    "total 1000\r\nvalidator -\r\ndelta " + index + "\r\n");
  EXPECT_EQ(ParsePartialInfo(PartialInfoText(built)), built);
  // Each text is refused whole: a short or upper-case delta value, a missing final CRLF, an extra
  // line, header version 2 (text.substr(31) keeps everything after the 31-character header), both
  // total and validator "-", a total with a letter, url and total swapped, and empty text.
  for (const std::string& bad : {
           text + "delta " + index.substr(1) + "\r\n",                       // not the index's digest
           text + "delta " + std::string(64, 'A') + "\r\n",
           text.substr(0, text.size() - 2),                                  // cut short
           text + "more\r\n",                                                // more than it is
           "game starter partial download 2" + text.substr(31),             // another version
           std::string("game starter partial download 1\r\nurl x\r\ntotal -\r\nvalidator -\r\n"),  // nothing to go by
           std::string("game starter partial download 1\r\nurl x\r\ntotal 12a\r\nvalidator -\r\n"),
           std::string("game starter partial download 1\r\ntotal 1\r\nurl x\r\nvalidator -\r\n"),
           std::string(),
       }) {
    EXPECT_EQ(ParsePartialInfo(bad), std::nullopt) << bad;
  }
}

// Six days stays and eight goes, so the limit on age lies between them; the other cases need the
// name, the description and a naming line to agree.
TEST(PartialFiles, StayOnlyWhileALineNamesThemAndForAWeek) {
  const int64_t now = 133'000'000'000'000'000;
  const int64_t day = 24 * 3600 * kFileTimeSecond;
  const std::wstring name = PartialFileName(kUrl);
  const TPartialInfo info{kUrl, {100, std::nullopt}, std::nullopt};
  const std::vector<std::string> named = {"http://update.test/files/other.pak", kUrl};
  struct Case {
    const char* what;
    std::wstring name;
    std::optional<TPartialInfo> info;
    int64_t last_write;
    std::vector<std::string> named;
    bool stays;
  } cases[] = {
      {"named, a day old", name, info, now - day, named, true},
      {"named, six days old", name, info, now - 6 * day, named, true},
      {"named, eight days old", name, info, now - 8 * day, named, false},
      {"no line names it", name, info, now, {"http://update.test/files/other.pak"}, false},
      {"without description", name, std::nullopt, now, named, false},
      {"description of another URL", PartialFileName("http://elsewhere/data.pak"), info, now, named, false},
  };
  for (const Case& c : cases) EXPECT_EQ(PartialFileStays(c.name, c.info, c.last_write, now, c.named), c.stays) << c.what;
}

TEST(EndOfTry, CommitsOnlyACheckedWholeAndKeepsOnlyWhatCanBeContinued) {
  // The baseline: parts are kept for the URL, a continue is possible, and 500 bytes were added to
  // a file now holding 900.
  auto facts = [](TAnswerBody body) {
    TTryFacts f;
    f.body = body;
    f.keeps_parts = true;
    f.can_continue = true;
    f.bytes_added = 500;
    f.file_bytes = 900;
    return f;
  };
  // broken stays an unfinished rest, while whole also has a whole answer that fits the line's
  // content, the only case that commits.
  const TTryFacts broken = facts(TAnswerBody::kRest);
  TTryFacts whole = facts(TAnswerBody::kRest);
  whole.whole_answer = true;
  whole.content_fits = true;
  struct Case {
    const char* what;
    TTryFacts facts;
    TTryEnd end;
  } cases[] = {
      {"whole and checked", whole, {TFetchEnd::kWritten, TPartialFate::kCommit}},
      {"broken after adding bytes", broken, {TFetchEnd::kPartKept, TPartialFate::kKeep}},
      {"broken before adding any", [&] { auto f = broken; f.bytes_added = 0; return f; }(),
       {TFetchEnd::kFailed, TPartialFate::kKeep}},
      {"aborted", [&] { auto f = broken; f.aborted = true; return f; }(), {TFetchEnd::kFailed, TPartialFate::kKeep}},
      {"broken, nothing to continue by", [&] { auto f = broken; f.can_continue = false; return f; }(),
       {TFetchEnd::kFailed, TPartialFate::kDiscard}},
      {"broken, no parts kept for this URL", [&] { auto f = broken; f.keeps_parts = false; return f; }(),
       {TFetchEnd::kFailed, TPartialFate::kDiscard}},
      {"broken with an empty file", [&] { auto f = facts(TAnswerBody::kWhole); f.bytes_added = f.file_bytes = 0; return f; }(),
       {TFetchEnd::kFailed, TPartialFate::kDiscard}},
      {"continued, the whole file not the line's", [&] { auto f = whole; f.content_fits = false; return f; }(),
       {TFetchEnd::kStartOver, TPartialFate::kDiscard}},
      {"whole anew, not the line's", [&] { auto f = whole; f.body = TAnswerBody::kWhole; f.content_fits = false; return f; }(),
       {TFetchEnd::kFailed, TPartialFate::kDiscard}},
      {"continued past the size", [&] { auto f = broken; f.overflowed = true; return f; }(),
       {TFetchEnd::kStartOver, TPartialFate::kDiscard}},
      {"the disk refused a write", [&] { auto f = broken; f.write_failed = true; return f; }(),
       {TFetchEnd::kFailed, TPartialFate::kDiscard}},
      {"not the rest", facts(TAnswerBody::kStartOver), {TFetchEnd::kStartOver, TPartialFate::kDiscard}},
      {"an error page, kept bytes untouched", facts(TAnswerBody::kNotTheFile), {TFetchEnd::kFailed, TPartialFate::kKeep}},
      {"an error page, nothing kept", [&] { auto f = facts(TAnswerBody::kNotTheFile); f.file_bytes = 0; return f; }(),
       {TFetchEnd::kFailed, TPartialFate::kDiscard}},
  };
  for (const Case& c : cases) EXPECT_EQ(EndOfTry(c.facts), c.end) << c.what;
}

// The label of a try that wrote nothing is made from the transfer's outcome.
TEST(TryFailureText, TellsTheStatusAndWhyFromTheOutcome) {
  // The text is the prefix, the status and then the reason: the reason phrase for an error answer,
  // a client failure or an abort; the why text for a cut-short transfer; and a fixed message for a
  // content mismatch.
  struct Case {
    const char* what;
    TTransferOutcome outcome;
    bool content_mismatch;
    std::wstring text;
  } cases[] = {
      {"error answer", {TTransferEnd::kHttpStatus, 404, "Not Found", {}}, false, L"通信失敗 : 404 Not Found"},
      {"reason phrase in Shift-JIS", {TTransferEnd::kHttpStatus, 503, "\x8e\x9e", {}}, false, L"通信失敗 : 503 時"},
      {"client failure", {TTransferEnd::kClientFailure, 404, "Connection refused (Error #10061)", {}}, false,
       L"通信失敗 : 404 Connection refused (Error #10061)"},
      {"aborted", {TTransferEnd::kAborted, 404, "Connection aborted on request", {}}, false,
       L"通信失敗 : 404 Connection aborted on request"},
      {"cut short: why, not the phrase", {TTransferEnd::kCutShort, 200, "OK", L"connection closed after 3 of 10 body bytes"},
       false, L"通信失敗 : 200 connection closed after 3 of 10 body bytes"},
      {"no status line", {TTransferEnd::kCutShort, 0, "", L"connection closed before the status line"}, false,
       L"通信失敗 : 0 connection closed before the status line"},
      {"whole, not the line's file", {TTransferEnd::kWholeBody, 200, "OK", {}}, true,
       L"通信失敗 : 200 受信したファイルの内容が SUM 行と一致しません"},
      {"whole, refused otherwise", {TTransferEnd::kWholeBody, 206, "Partial Content", {}}, false, L"通信失敗 : 206 "},
  };
  for (const Case& c : cases) {
    // Both sides are turned into UTF-8, so a failure prints the two texts as UTF-8.
    EXPECT_EQ(WideToUtf8(TryFailureText(c.outcome, c.content_mismatch)), WideToUtf8(c.text)) << c.what;
  }
}

}  // namespace
}  // namespace gs
