// The update run with scripted view, fetcher, files and starter, and the
// trust of a build without a publisher's key: whole runs compared event by
// event with what they should be.
#include "run/update_run.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/text.h"
#include "run/fingerprint_trust.h"
#include "tests/run/scripted_services.h"

namespace gs {
namespace {

using test::FingerprintOf;

constexpr char kInfoUrl[] = "http://update.test/qzd/updates/1.0/upinfo.txt";
const std::wstring kInfoFile = L"C:\\game\\upinfo.txt";
const std::wstring kFetchInfo = L"fetch http://update.test/qzd/updates/1.0/upinfo.txt to C:\\game\\upinfo.txt";
const std::wstring kFetchFailedBox =
    L"box アップデート情報ファイルの取得に失敗しました。インターネットへの接続が正常に出来ることを確認してください。\r\n"
    L"もしインターネットへの接続が正常な場合は、このアップデータのバージョンが古い、または、当該サービスが停止しているか、終了した可能性があります。\r\n"
    L"最新情報をhttp://site.test/にてご確認下さい。";
// What every confirmed run does before its update information arrives.
const std::vector<std::wstring> kRunStart = {L"confirm", L"clear log", L"script of 0 lines", kFetchInfo};

class UpdateRunTest : public testing::Test {
 protected:
  TUpdateRun MakeRun() {
    const TRunServices services = scripted_.Services();
    return TUpdateRun(services, std::make_unique<TFingerprintTrust>(services.files),
                      {"http://update.test", L"http://site.test/"});
  }

  // Runs once with this update information on the server; gives what
  // happened after it was fetched and its lines shown.
  std::vector<std::wstring> RunWith(const std::string& info, size_t line_count) {
    scripted_.bodies[kInfoUrl] = info;
    scripted_.events.clear();
    MakeRun().Run();
    std::vector<std::wstring> expected_start = kRunStart;
    expected_start.push_back(L"script of " + std::to_wstring(line_count) + L" lines");
    return test::EventsAfter(scripted_.events, expected_start);
  }

  test::TScriptedRunServices scripted_;
};

TEST_F(UpdateRunTest, ANoChangesNothing) {
  scripted_.confirm_answer = false;
  scripted_.bodies[kInfoUrl] = "MSG\thello\r\n";
  MakeRun().Run();
  EXPECT_EQ(scripted_.events, std::vector<std::wstring>{L"confirm"});
}

TEST_F(UpdateRunTest, AFailedFetchShowsTheFailureBoxAndRunsNothing) {
  // The fetch fails although an old upinfo.txt lies in the folder.
  scripted_.files[kInfoFile] = "MSG\told\r\n";
  MakeRun().Run();
  std::vector<std::wstring> expected = kRunStart;
  expected.push_back(kFetchFailedBox);
  EXPECT_EQ(scripted_.events, expected) << test::EventsText(scripted_.events);
}

TEST_F(UpdateRunTest, EveryCommandDoesWhatItsLineSays) {
  const std::string abc = "abc";
  scripted_.files[L"C:\\game\\current.dat"] = abc;
  scripted_.files[L"C:\\game\\old.dat"] = "old";
  scripted_.files[L"C:\\game\\game.exe"] = abc;
  scripted_.files[L"C:\\game\\bin\\tool.exe"] = abc;
  scripted_.bodies["http://h/f/new.dat"] = "new";
  scripted_.bodies["http://h/f/old.dat"] = "fresh";
  const std::string fp = FingerprintOf(abc);
  const std::string info = "MSG\thello\tworld\r\n"
                           "msg\r\n"
                           "\r\n"
                           "  \t\r\n"
                           "REM\tnot a command\r\n"
                           "MSG hello\r\n"
                           "DLD\thttp://h/f/current.dat\t" + fp + "\r\n"
                           "DLD\thttp://h/f/old.dat\t" + fp + "\r\n"
                           "DLD\thttp://h/f/new.dat\t" + fp + "\r\n"
                           "OPN\tgame.exe\t" + LowerCase(fp) + "\r\n"
                           "OPN\tgame.exe\t" + fp + "\r\n"
                           "OPN\tbin\\tool.exe\t" + fp + "\r\n"
                           "DLD\thttp://h/f/gone.dat\r\n"
                           "MSG\tafter a failed download\r\n";
  const std::vector<std::wstring> expected = {
      L"log メッセージ: hello\tworld",
      L"box メッセージ:\r\nhello\tworld",
      L"log メッセージ: ",
      L"box メッセージ:\r\n",
      L"log ダウンロード: http://h/f/current.dat",
      L"log ダウンロード済み: http://h/f/current.dat",
      L"log ダウンロード: http://h/f/old.dat",
      L"fetch http://h/f/old.dat to C:\\game\\old.dat",
      L"log ダウンロード: http://h/f/new.dat",
      L"fetch http://h/f/new.dat to C:\\game\\new.dat",
      L"log 実行: game.exe",
      L"log 実行できません。再度アップデートを行って下さい。: game.exe",
      L"log 実行: game.exe",
      L"open C:\\game\\game.exe in C:\\game\\",
      L"log 実行: bin\\tool.exe",
      L"open C:\\game\\bin\\tool.exe in C:\\game\\",
      // A transfer that fails is logged and does not end the run.
      L"log ダウンロード: http://h/f/gone.dat",
      L"fetch http://h/f/gone.dat to C:\\game\\gone.dat",
      L"log ダウンロードできませんでした: http://h/f/gone.dat (通信失敗 : 404 Not Found)",
      L"log メッセージ: after a failed download",
      L"box メッセージ:\r\nafter a failed download",
  };
  EXPECT_EQ(RunWith(info, 14), expected) << test::EventsText(scripted_.events);
  EXPECT_EQ(scripted_.files[L"C:\\game\\old.dat"], "fresh");
  EXPECT_EQ(scripted_.files[L"C:\\game\\new.dat"], "new");
}

TEST_F(UpdateRunTest, AStartThatFailsIsLoggedWithTheSystemsReason) {
  scripted_.files[L"C:\\game\\game.exe"] = "abc";
  scripted_.start_failure = L"no program for it";
  const std::vector<std::wstring> expected = {
      L"log 実行: game.exe",
      L"open C:\\game\\game.exe in C:\\game\\",
      L"log 実行できませんでした: game.exe (no program for it)",
      L"log メッセージ: after",
      L"box メッセージ:\r\nafter",
  };
  EXPECT_EQ(RunWith("OPN\tgame.exe\t" + FingerprintOf("abc") + "\r\nMSG\tafter\r\n", 2), expected)
      << test::EventsText(scripted_.events);
}

TEST_F(UpdateRunTest, AFaultEndsTheRunAtItsLine) {
  const struct {
    const char* name;
    std::string line;
    std::wstring logged;   // the failing line's own status line
    std::wstring message;  // what the exception says
  } cases[] = {
      {"start of a missing file", "OPN\tmissing.exe\tA970BA859C", L"log 実行: missing.exe", L"File not found !"},
      {"start outside the folder", "OPN\t..\\evil.exe\tA970BA859C", L"log 実行: ..\\evil.exe",
       L"実行ファイル ..\\evil.exe はゲームのフォルダの外にあります"},
      {"start of a device", "OPN\tbin\\nul.exe\tA970BA859C", L"log 実行: bin\\nul.exe",
       L"実行ファイル bin\\nul.exe はゲームのフォルダの外にあります"},
      {"start name of no Shift-JIS", "OPN\tgame\x81.exe\tA970BA859C", L"log 実行: game\u30FBexe",
       L"実行ファイル名 game\u30FBexe に Shift-JIS の文字でないバイトがあります"},
      {"download to a device", "DLD\thttp://h/f/CON\tA970BA859C", L"log ダウンロード: http://h/f/CON",
       L"ファイル C:\\game\\CON を作成できません"},
      {"download to no name", "DLD\thttp://h/f/\tA970BA859C", L"log ダウンロード: http://h/f/",
       L"ファイル C:\\game\\ を作成できません"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scripted_.bodies[kInfoUrl] = "MSG\tbefore\r\n" + c.line + "\r\nMSG\tafter\r\n";
    scripted_.events.clear();
    TUpdateRun run = MakeRun();
    try {
      run.Run();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), c.message);
    }
    std::vector<std::wstring> beginning = kRunStart;
    beginning.push_back(L"script of 3 lines");
    const std::vector<std::wstring> expected = {L"log メッセージ: before", L"box メッセージ:\r\nbefore", c.logged};
    EXPECT_EQ(test::EventsAfter(scripted_.events, beginning), expected) << test::EventsText(scripted_.events);
    EXPECT_FALSE(scripted_.files.contains(L"C:\\game\\CON"));
  }
}

TEST_F(UpdateRunTest, ShiftJisTextsAreShownAndNamesUsedAsTheirCharacters) {
  // 表 and ソ have the backslash byte as their second byte.
  const std::string table = "\x95\x5C";
  const std::string so = "\x83\x5C";
  scripted_.files[L"C:\\game\\表\\ソフト.exe"] = "abc";
  const std::string info = "MSG\t" + table + "\r\nOPN\t" + table + "\\" + so + "\x83\x74\x83\x67.exe\t" +
                           FingerprintOf("abc") + "\r\n";
  const std::vector<std::wstring> events = RunWith(info, 2);
  ASSERT_EQ(events.size(), 4u) << test::EventsText(scripted_.events);
  EXPECT_EQ(events[0], L"log メッセージ: 表");
  EXPECT_EQ(events[2], L"log 実行: 表\\ソフト.exe");
  EXPECT_EQ(events[3], L"open C:\\game\\表\\ソフト.exe in C:\\game\\");
  ASSERT_EQ(scripted_.shown_lines.size(), 2u);
  EXPECT_TRUE(scripted_.shown_lines[1].starts_with(L"OPN\t表\\ソフト.exe\t"));
}

TEST_F(UpdateRunTest, AnUpdateInformationFileThatCannotBeOpenedEndsTheRun) {
  scripted_.bodies[kInfoUrl] = "MSG\thello\r\n";
  scripted_.unreadable.insert(kInfoFile);
  EXPECT_THROW(MakeRun().Run(), EFOpenError);
  EXPECT_EQ(scripted_.events, kRunStart) << test::EventsText(scripted_.events);
}

TEST_F(UpdateRunTest, TheLinesAreThoseLoadedBeforeTheRun) {
  // The download rewrites upinfo.txt; the run goes on with the lines it has.
  scripted_.bodies["http://h/f/upinfo.txt"] = "MSG\tnew lines\r\n";
  const std::vector<std::wstring> expected = {
      L"log ダウンロード: http://h/f/upinfo.txt",
      L"fetch http://h/f/upinfo.txt to C:\\game\\upinfo.txt",
      L"log メッセージ: old lines",
      L"box メッセージ:\r\nold lines",
  };
  EXPECT_EQ(RunWith("DLD\thttp://h/f/upinfo.txt\r\nMSG\told lines\r\n", 2), expected) << test::EventsText(scripted_.events);
  EXPECT_EQ(scripted_.files[kInfoFile], "MSG\tnew lines\r\n");
}

TEST_F(UpdateRunTest, TheUpdateInformationFileIsCappedAtOneMebibyte) {
  // Exactly 1 MiB of lines runs; a byte more is a failed fetch, whatever
  // was there before stays.
  std::string info = "MSG\tfits\r\n";
  info += std::string((size_t{1} << 20) - info.size(), '\n');
  const std::vector<std::wstring> fits = {L"log メッセージ: fits", L"box メッセージ:\r\nfits"};
  EXPECT_EQ(RunWith(info, (size_t{1} << 20) - 9), fits) << test::EventsText(scripted_.events);

  scripted_.files[kInfoFile] = "MSG\told\r\n";
  scripted_.bodies[kInfoUrl] = info + "\n";
  scripted_.events.clear();
  MakeRun().Run();
  std::vector<std::wstring> expected = kRunStart;
  expected.push_back(kFetchFailedBox);
  EXPECT_EQ(scripted_.events, expected) << test::EventsText(scripted_.events);
  EXPECT_EQ(scripted_.files[kInfoFile], "MSG\told\r\n");
}

TEST_F(UpdateRunTest, UpdateInformationWithoutCommandsDoesNothing) {
  const struct {
    const char* name;
    std::string info;
    size_t line_count;
  } cases[] = {
      {"empty", "", 0},
      {"blank lines", "\r\n \t\r\n", 2},
      {"a byte-order mark in the command word", "\xEF\xBB\xBFMSG\thello\r\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunWith(c.info, c.line_count), std::vector<std::wstring>{}) << test::EventsText(scripted_.events);
  }
}

TEST_F(UpdateRunTest, ARunWhoseFetchFailsForgetsTheLinesOfTheRunBefore) {
  TUpdateRun run = MakeRun();
  scripted_.bodies[kInfoUrl] = "MSG\tfirst\r\n";
  run.Run();
  scripted_.bodies.erase(kInfoUrl);
  scripted_.events.clear();
  run.Run();
  run.RunUpdateScript();
  std::vector<std::wstring> expected = kRunStart;
  expected.push_back(kFetchFailedBox);
  EXPECT_EQ(scripted_.events, expected) << test::EventsText(scripted_.events);
}

}  // namespace
}  // namespace gs

namespace gs {
namespace {

// The checks of the run's files begin once its lines are loaded, with every
// file its download and start lines name in their order, and end with it.
TEST_F(UpdateRunTest, TheChecksOfTheRunsFilesSpanItsLines) {
  scripted_.files[L"C:\\game\\game.exe"] = "abc";
  scripted_.bodies["http://h/f/new.dat"] = "new";
  scripted_.checks_note = L"the records could not be used";
  scripted_.bodies[kInfoUrl] = "DLD\thttp://h/f/new.dat\t0000000000\r\n"
                                "OPN\tgame.exe\t" + FingerprintOf("abc") + "\r\n"
                                "DLD\thttp://h/f/con\t0000000000\r\n";  // a device: no file of the folder
  EXPECT_THROW(MakeRun().Run(), EFCreateError) << "the device line fails when it comes";
  std::vector<std::wstring> after_script = kRunStart;
  after_script.push_back(L"script of 3 lines");
  const std::vector<std::wstring> events = test::EventsAfter(scripted_.events, after_script);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), L"log the records could not be used") << "before the first line";
  EXPECT_EQ(scripted_.checked_files, (std::vector<std::wstring>{L"C:\\game\\new.dat", L"C:\\game\\game.exe"}));
  EXPECT_EQ(scripted_.downloaded, std::vector<std::wstring>{L"C:\\game\\new.dat"});
  const std::optional<TFileStamp> stamp = scripted_.downloaded_stamps[L"C:\\game\\new.dat"];
  ASSERT_TRUE(stamp) << "recorded with the stamp its fetch took";
  EXPECT_EQ(stamp->size, 3u);
  EXPECT_EQ(std::pair(scripted_.checks_ended, scripted_.checks_dropped), std::pair(1, 0));
}

TEST_F(UpdateRunTest, ARunEndedByAnErrorEndsItsChecksAndACheckGivenUpEndsOnlyItsLine) {
  scripted_.files[L"C:\\game\\a.dat"] = "a";
  const std::string info = "DLD\thttp://h/f/a.dat\t0000000000\r\nMSG\tgoes on\r\n";
  scripted_.bodies[kInfoUrl] = "OPN\tmissing.exe\t0000000000\r\n";
  EXPECT_THROW(MakeRun().Run(), ESecHashException);
  EXPECT_EQ(std::pair(scripted_.checks_ended, scripted_.checks_dropped), std::pair(1, 0));

  scripted_.given_up.insert(L"C:\\game\\a.dat");
  scripted_.bodies[kInfoUrl] = info;
  scripted_.events.clear();
  MakeRun().Run();
  EXPECT_EQ(std::pair(scripted_.checks_ended, scripted_.checks_dropped), std::pair(2, 0));
  const std::vector<std::wstring> tail(scripted_.events.end() - 4, scripted_.events.end());
  EXPECT_EQ(tail, (std::vector<std::wstring>{L"log ダウンロード: http://h/f/a.dat",
                                             L"log ダウンロードできませんでした: http://h/f/a.dat (ファイルの確認を中断しました)",
                                             L"log メッセージ: goes on", L"box メッセージ:\r\ngoes on"}))
      << "no fetch for the line given up";
}


// A download line's transfer that breaks off is tried again after a pause
// while each try added bytes, at most three times; one that cannot be
// continued is asked for whole once; an abort is never tried again.
TEST_F(UpdateRunTest, ABrokenDownloadIsContinuedUpToThreeTimesAndAskedForWholeOnce) {
  using E = TFetchEnd;
  const std::wstring fetch = L"fetch http://h/a.pak to C:\\game\\a.pak";
  // The status line of a line that ends without its file: the last try's
  // failure text.
  const auto failed = [](TFetchEnd last) {
    return L"log ダウンロードできませんでした: http://h/a.pak (" + test::TryEndText(last) + L")";
  };
  struct Case {
    const char* what;
    std::vector<TFetchEnd> ends;
    bool pause_answer;
    std::vector<std::wstring> events;
    bool written;
  } cases[] = {
      {"continued twice", {E::kPartKept, E::kPartKept}, true,
       {fetch, L"pause", fetch, L"pause", fetch}, true},
      {"broken four times", {E::kPartKept, E::kPartKept, E::kPartKept, E::kPartKept}, true,
       {fetch, L"pause", fetch, L"pause", fetch, L"pause", fetch, failed(E::kPartKept)}, false},
      {"failed without adding bytes, or aborted", {E::kFailed}, true, {fetch, failed(E::kFailed)}, false},
      {"aborted in the pause", {E::kPartKept}, false, {fetch, L"pause", failed(E::kPartKept)}, false},
      {"not to be continued", {E::kStartOver}, true, {fetch, fetch + L" anew"}, true},
      {"not to be continued twice", {E::kStartOver, E::kStartOver}, true,
       {fetch, fetch + L" anew", failed(E::kStartOver)}, false},
      {"asked anew, then continued", {E::kStartOver, E::kPartKept}, true,
       {fetch, fetch + L" anew", L"pause", fetch}, true},
  };
  for (const Case& c : cases) {
    scripted_ = {};
    scripted_.bodies["http://h/a.pak"] = "pak";
    scripted_.try_ends["http://h/a.pak"] = c.ends;
    scripted_.pause_answer = c.pause_answer;
    std::vector<std::wstring> expected = {L"log ダウンロード: http://h/a.pak"};
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    EXPECT_EQ(RunWith("DLD\thttp://h/a.pak\t" + FingerprintOf("pak") + "\r\n", 1), expected)
        << c.what << "\n" << test::EventsText(scripted_.events);
    EXPECT_EQ(scripted_.files.contains(L"C:\\game\\a.pak"), c.written) << c.what;
    EXPECT_EQ(scripted_.downloaded.size(), c.written ? 1u : 0u) << c.what;
  }
}

// A CHK line lets an old local file be built on; a build that cannot help
// is noted once and the whole file asked for.
TEST_F(UpdateRunTest, AnOldFileWithAChunkIndexIsBuiltOnAndAFallbackIsNotedOnce) {
  const std::string chk = "CHK\ta.pak\thttp://h/a.pak.gschunks\t" + std::string(64, 'a') + "\r\n";
  const std::string dld = "DLD\thttp://h/a.pak\t" + FingerprintOf("pak") + "\r\n";
  const std::wstring fetch = L"fetch http://h/a.pak to C:\\game\\a.pak";
  struct Case {
    const char* what;
    bool old_file;
    std::vector<TFetchEnd> ends;
    std::vector<std::wstring> events;
  } cases[] = {
      {"built from chunks", true, {}, {fetch + L" from chunks"}},
      {"no old file", false, {}, {fetch}},
      {"a build that cannot help", true, {TFetchEnd::kWholeInstead},
       {fetch + L" from chunks", L"log 差分取得できないため全体を取得します: a.pak (no build from chunks)", fetch + L" anew"}},
  };
  for (const Case& c : cases) {
    scripted_ = {};
    scripted_.bodies["http://h/a.pak"] = "pak";
    if (c.old_file) scripted_.files[L"C:\\game\\a.pak"] = "old";
    scripted_.try_ends["http://h/a.pak"] = c.ends;
    std::vector<std::wstring> expected = {L"log ダウンロード: http://h/a.pak"};
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    EXPECT_EQ(RunWith(chk + dld, 2), expected) << c.what << "\n" << test::EventsText(scripted_.events);
    EXPECT_EQ(scripted_.files[L"C:\\game\\a.pak"], "pak") << c.what;
  }
}

// The check of a file that a CHK line names cuts it too, and its chunks go
// with the build's request; a whole file asked instead goes without them.
TEST_F(UpdateRunTest, TheCheckOfAnOldFileWithAChunkIndexHandsItsChunksToTheBuild) {
  const std::string info = "CHK\ta.pak\thttp://h/a.pak.gschunks\t" + std::string(64, 'a') + "\r\n" +
                           "CHK\tc.pak\thttp://h/c.pak.gschunks\t" + std::string(64, 'c') + "\r\n" +
                           "DLD\thttp://h/a.pak\t" + FingerprintOf("pak") + "\r\n" +
                           "DLD\thttp://h/b.pak\t" + FingerprintOf("bee") + "\r\n" +
                           "DLD\thttp://h/c.pak\t" + FingerprintOf("sea") + "\r\n";
  const std::wstring a = L"C:\\game\\a.pak", b = L"C:\\game\\b.pak", c = L"C:\\game\\c.pak";
  scripted_.bodies["http://h/a.pak"] = "pak";
  scripted_.bodies["http://h/b.pak"] = "bee";
  scripted_.files[a] = "old";
  scripted_.files[b] = "old";
  scripted_.files[c] = "sea";  // current
  scripted_.try_ends["http://h/a.pak"] = {TFetchEnd::kWholeInstead};
  RunWith(info, 5);
  EXPECT_EQ(scripted_.cut_files, (std::set<std::wstring>{a, c}));
  EXPECT_EQ(scripted_.chunks_taken, (std::vector<std::wstring>{a, c})) << "a current file's chunks are let go too";
  ASSERT_EQ(scripted_.requests.size(), 4u);  // the update information, a.pak twice, b.pak
  ASSERT_TRUE(scripted_.requests[1].local_chunks);
  EXPECT_EQ(scripted_.requests[1].local_chunks->chunks, ChunksOf("old"));
  EXPECT_FALSE(scripted_.requests[2].delta);
  EXPECT_FALSE(scripted_.requests[2].local_chunks) << "the whole file instead";
  EXPECT_FALSE(scripted_.requests[3].local_chunks) << "no chunk index";
}

TEST_F(UpdateRunTest, OnlyDownloadLinesKeepPartsAndAContinuedFileMustBeTheLinesOwn) {
  scripted_.bodies["http://h/a.pak"] = "pak";
  for (const std::string probe : {"pak", "pa!"}) {
    scripted_.continued_probe = probe;
    scripted_.files.erase(L"C:\\game\\a.pak");
    RunWith("DLD\thttp://h/a.pak\t" + FingerprintOf("pak") + "\r\n", 1);
  }
  ASSERT_EQ(scripted_.requests.size(), 4u);
  EXPECT_FALSE(scripted_.requests[0].keeps_parts) << "the update information file is fetched whole";
  EXPECT_TRUE(scripted_.requests[1].keeps_parts);
  EXPECT_EQ(scripted_.probe_fits, (std::vector<bool>{true, false}));
}

// Each look-up of a missing name reads the whole folder under Wine: a file
// that the check for going ahead found missing is not looked up again at
// its line; one that was there is, since the check may have read it long
// before its line.
TEST_F(UpdateRunTest, AFileFoundMissingAheadIsLookedUpOnce) {
  const std::wstring missing = L"C:\\game\\new.dat";
  const std::wstring present = L"C:\\game\\old.dat";
  scripted_.files[present] = "old";
  scripted_.bodies["http://update.test/files/new.dat"] = "new";
  scripted_.bodies["http://update.test/files/old.dat"] = "new old";
  scripted_.bodies[kInfoUrl] =
      "DLD\thttp://update.test/files/new.dat\t0000000000\r\nDLD\thttp://update.test/files/old.dat\t0000000000\r\n";
  MakeRun().Run();
  EXPECT_EQ(scripted_.ahead_checks[missing], L"fetch");
  EXPECT_EQ(scripted_.files[missing], "new");
  EXPECT_EQ(scripted_.exists_asked[missing], 1);
  EXPECT_EQ(scripted_.files[present], "new old");
  EXPECT_EQ(scripted_.exists_asked[present], 2);
}

TEST_F(UpdateRunTest, TheLeftoversOfDownloadsAreClearedOnlyByARunThatLoadedItsLines) {
  RunWith("DLD\thttp://h/a.pak\t0000000000\r\nMSG\thi\r\nDLD\thttp://h/b.pak\r\n", 3);
  ASSERT_EQ(scripted_.leftover_calls.size(), 1u);
  EXPECT_EQ(scripted_.leftover_calls[0], (std::vector<std::string>{"http://h/a.pak", "http://h/b.pak"}));
  // Without update information no line can tell which parts are still wanted.
  scripted_.bodies.erase(kInfoUrl);
  MakeRun().Run();
  EXPECT_EQ(scripted_.leftover_calls.size(), 1u);
}

}  // namespace
}  // namespace gs

namespace gs {
namespace {

const std::wstring kRefusedPrefix = L"log 更新が完了していないため実行しません: ";

// The box of the first start line after download lines whose files could
// not be updated.
std::wstring IncompleteBox(int files) {
  return L"box アップデートが完了しなかったため、ゲームを起動しませんでした。\r\n"
         L"更新できなかったファイル: " + std::to_wstring(files) + L" 個\r\n"
         L"時間をおいて再度アップデートを行って下さい。\r\n"
         L"最新情報をhttp://site.test/にてご確認下さい。";
}

class IncompleteUpdateTest : public UpdateRunTest {
 protected:
  IncompleteUpdateTest() {
    scripted_.files[L"C:\\game\\game.exe"] = "game";
    scripted_.files[L"C:\\game\\tool.exe"] = "tool";
    scripted_.files[L"C:\\game\\current.dat"] = "current";
    scripted_.bodies["http://h/f/new.dat"] = "new";
    scripted_.failures["http://h/f/refused.dat"] = L"通信失敗 : 404 Connection refused (Error #10061)";
    scripted_.failures["http://h/f/aborted.dat"] = L"通信失敗 : 404 Connection aborted on request";
    // Broken off more often than it is continued; continued from bytes that
    // do not fit, and not the file either when asked for whole.
    scripted_.bodies["http://h/f/broken.dat"] = "broken";
    scripted_.try_ends["http://h/f/broken.dat"] = {TFetchEnd::kPartKept, TFetchEnd::kPartKept,
                                                  TFetchEnd::kPartKept, TFetchEnd::kPartKept};
    scripted_.try_ends["http://h/f/unfit.dat"] = {TFetchEnd::kStartOver, TFetchEnd::kStartOver};
  }

  static std::string DownloadLine(const std::string& name) {
    return "DLD\thttp://h/f/" + name + "\t" + FingerprintOf(name == "current.dat" ? "current" : name) + "\r\n";
  }
  static std::string StartLine(const std::string& name) {
    return "OPN\t" + name + "\t" + FingerprintOf(name.substr(0, name.find('.'))) + "\r\n";
  }
  static std::vector<std::wstring> Message(const std::wstring& text) {
    return {L"log メッセージ: " + text, L"box メッセージ:\r\n" + text};
  }
};

// Every download line that ends without its file logs why; every start line
// after one starts nothing and logs so, the first of them with the box that
// counts the files; message lines go on.
TEST_F(IncompleteUpdateTest, AStartLineAfterAFileThatCouldNotBeUpdatedStartsNothing) {
  const std::wstring broken_fetch = L"fetch http://h/f/broken.dat to C:\\game\\broken.dat";
  const std::wstring unfit_fetch = L"fetch http://h/f/unfit.dat to C:\\game\\unfit.dat";
  const struct {
    const char* what;
    std::vector<std::string> downloads;
    std::vector<std::wstring> download_events;
    int not_updated;  // 0: both start lines start their files
  } cases[] = {
      {"written", {"new.dat"},
       {L"log ダウンロード: http://h/f/new.dat", L"fetch http://h/f/new.dat to C:\\game\\new.dat"}, 0},
      {"current", {"current.dat"},
       {L"log ダウンロード: http://h/f/current.dat", L"log ダウンロード済み: http://h/f/current.dat"}, 0},
      {"failed", {"refused.dat"},
       {L"log ダウンロード: http://h/f/refused.dat", L"fetch http://h/f/refused.dat to C:\\game\\refused.dat",
        L"log ダウンロードできませんでした: http://h/f/refused.dat (通信失敗 : 404 Connection refused (Error #10061))"},
       1},
      {"aborted", {"aborted.dat"},
       {L"log ダウンロード: http://h/f/aborted.dat", L"fetch http://h/f/aborted.dat to C:\\game\\aborted.dat",
        L"log ダウンロードできませんでした: http://h/f/aborted.dat (通信失敗 : 404 Connection aborted on request)"},
       1},
      {"broken off at every retry", {"broken.dat"},
       {L"log ダウンロード: http://h/f/broken.dat", broken_fetch, L"pause", broken_fetch, L"pause", broken_fetch,
        L"pause", broken_fetch, L"log ダウンロードできませんでした: http://h/f/broken.dat (try broke off)"},
       1},
      {"check failed, also when fetched whole", {"unfit.dat"},
       {L"log ダウンロード: http://h/f/unfit.dat", unfit_fetch, unfit_fetch + L" anew",
        L"log ダウンロードできませんでした: http://h/f/unfit.dat (try cannot be continued)"},
       1},
      {"two failed among good ones", {"refused.dat", "current.dat", "aborted.dat", "new.dat"},
       {L"log ダウンロード: http://h/f/refused.dat", L"fetch http://h/f/refused.dat to C:\\game\\refused.dat",
        L"log ダウンロードできませんでした: http://h/f/refused.dat (通信失敗 : 404 Connection refused (Error #10061))",
        L"log ダウンロード: http://h/f/current.dat", L"log ダウンロード済み: http://h/f/current.dat",
        L"log ダウンロード: http://h/f/aborted.dat", L"fetch http://h/f/aborted.dat to C:\\game\\aborted.dat",
        L"log ダウンロードできませんでした: http://h/f/aborted.dat (通信失敗 : 404 Connection aborted on request)",
        L"log ダウンロード: http://h/f/new.dat", L"fetch http://h/f/new.dat to C:\\game\\new.dat"},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string info;
    for (const std::string& name : c.downloads) info += DownloadLine(name);
    info += "MSG\tbetween\r\n" + StartLine("game.exe") + "MSG\tafter\r\n" + StartLine("tool.exe");
    std::vector<std::wstring> expected = c.download_events;
    for (const std::wstring& event : Message(L"between")) expected.push_back(event);
    expected.push_back(L"log 実行: game.exe");
    if (c.not_updated == 0) {
      expected.push_back(L"open C:\\game\\game.exe in C:\\game\\");
    } else {
      expected.push_back(kRefusedPrefix + L"game.exe");
      expected.push_back(IncompleteBox(c.not_updated));
    }
    for (const std::wstring& event : Message(L"after")) expected.push_back(event);
    expected.push_back(L"log 実行: tool.exe");
    // Only the first start line of a run shows the box.
    expected.push_back(c.not_updated == 0 ? L"open C:\\game\\tool.exe in C:\\game\\" : kRefusedPrefix + L"tool.exe");
    EXPECT_EQ(RunWith(info, c.downloads.size() + 4), expected) << test::EventsText(scripted_.events);
    EXPECT_FALSE(scripted_.files.contains(L"C:\\game\\refused.dat"));
    EXPECT_EQ(scripted_.files[L"C:\\game\\game.exe"], "game");
  }
}

// Each file counts by its last line in the run: a start line before the
// failure starts, one after a later line fetched the file starts, and the
// next run begins with every file good.
TEST_F(IncompleteUpdateTest, WhatCountsIsEachFileAsItsLinesLeftItUpToTheStartLine) {
  scripted_.bodies["http://h/g/refused.dat"] = "refused";
  const std::string info = StartLine("game.exe") + DownloadLine("refused.dat") + DownloadLine("aborted.dat") +
                           "DLD\thttp://h/g/refused.dat\t0000000000\r\n" + StartLine("tool.exe") +
                           DownloadLine("aborted.dat") + StartLine("game.exe");
  const std::vector<std::wstring> expected = {
      L"log 実行: game.exe",
      L"open C:\\game\\game.exe in C:\\game\\",
      L"log ダウンロード: http://h/f/refused.dat",
      L"fetch http://h/f/refused.dat to C:\\game\\refused.dat",
      L"log ダウンロードできませんでした: http://h/f/refused.dat (通信失敗 : 404 Connection refused (Error #10061))",
      L"log ダウンロード: http://h/f/aborted.dat",
      L"fetch http://h/f/aborted.dat to C:\\game\\aborted.dat",
      L"log ダウンロードできませんでした: http://h/f/aborted.dat (通信失敗 : 404 Connection aborted on request)",
      // Another URL for the same file, and this time it comes.
      L"log ダウンロード: http://h/g/refused.dat",
      L"fetch http://h/g/refused.dat to C:\\game\\refused.dat",
      L"log 実行: tool.exe",
      kRefusedPrefix + L"tool.exe",
      IncompleteBox(1),
      L"log ダウンロード: http://h/f/aborted.dat",
      L"fetch http://h/f/aborted.dat to C:\\game\\aborted.dat",
      L"log ダウンロードできませんでした: http://h/f/aborted.dat (通信失敗 : 404 Connection aborted on request)",
      L"log 実行: game.exe",
      kRefusedPrefix + L"game.exe",
  };
  TUpdateRun run = MakeRun();
  scripted_.bodies[kInfoUrl] = info;
  run.Run();
  std::vector<std::wstring> beginning = kRunStart;
  beginning.push_back(L"script of 7 lines");
  EXPECT_EQ(test::EventsAfter(scripted_.events, beginning), expected) << test::EventsText(scripted_.events);

  scripted_.bodies[kInfoUrl] = StartLine("game.exe");
  scripted_.events.clear();
  run.Run();
  EXPECT_EQ(scripted_.events.back(), L"open C:\\game\\game.exe in C:\\game\\") << test::EventsText(scripted_.events);
}

// Once the player has closed the window the run starts nothing, even when
// every file of the run is current.
TEST_F(IncompleteUpdateTest, AStartLineAfterTheWindowWasClosedStartsNothing) {
  scripted_.bodies[kInfoUrl] = DownloadLine("current.dat") + StartLine("game.exe") + StartLine("tool.exe");
  scripted_.told_to_end = true;
  MakeRun().Run();
  const std::vector<std::wstring> expected = {
      L"log ダウンロード: http://h/f/current.dat", L"log ダウンロード済み: http://h/f/current.dat",
      L"log 実行: game.exe",                      kRefusedPrefix + L"game.exe",
      L"log 実行: tool.exe",                      kRefusedPrefix + L"tool.exe",
  };
  std::vector<std::wstring> beginning = kRunStart;
  beginning.push_back(L"script of 3 lines");
  EXPECT_EQ(test::EventsAfter(scripted_.events, beginning), expected) << test::EventsText(scripted_.events);
}

// A start line whose name leads out of the work folder still ends the run,
// after a failure too: the update information is at fault.
TEST_F(IncompleteUpdateTest, AStartNameThatIsNoFileOfTheFolderStillEndsTheRun) {
  scripted_.bodies[kInfoUrl] = DownloadLine("refused.dat") + "OPN\t..\\evil.exe\t0000000000\r\nMSG\tnot shown\r\n";
  EXPECT_THROW(MakeRun().Run(), Exception);
  EXPECT_EQ(scripted_.events.back(), L"log 実行: ..\\evil.exe") << test::EventsText(scripted_.events);
}

}  // namespace
}  // namespace gs
