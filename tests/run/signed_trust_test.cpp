// The update run of a build with a publisher's key, with scripted view,
// fetcher, files and starter and a key pair of the test's own: the order of
// the checks, every refusal, the serial record, and the SUM lines in place of
// the fingerprints.
#include "run/signed_trust.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/text.h"
#include "run/update_run.h"
#include "tests/run/scripted_services.h"
#include "tests/support/test_signer.h"
#include "update_info/accepted_serial.h"

namespace gs {
namespace {

// The run fetches its update information from kInfoUrl and then the signature from kSignatureUrl,
// in that order, as the last two events of kRunStart show; the FOR-line cases below compare their
// addresses against kInfoUrl exactly.
constexpr char kInfoUrl[] = "http://update.test/qzd/updates/1.0/upinfo.txt";
constexpr char kSignatureUrl[] = "http://update.test/qzd/updates/1.0/upinfo.txt.sig";
// The serial record lives in the work folder; runs that accept a first or higher serial write it,
// and every refused run must leave it as it was, which the cases check by whether this path is in
// scripted_.files.
const std::wstring kRecord = L"C:\\game\\upinfo_serial.txt";
// The signature's fetch is the last event every run shares, so whatever EventsAfter returns
// happened after the trust had both files in hand.
const std::wstring kFetchSignature =
    L"fetch http://update.test/qzd/updates/1.0/upinfo.txt.sig to C:\\game\\upinfo.txt.sig";
// The box every refused run ends with; it names kSettings' site address, so changing the settings
// changes this text too.
const std::wstring kUnverifiedBox =
    L"box アップデート情報ファイルの署名を確認できなかったため、更新を中止しました。ファイルが壊れているか、通信の途中で書き換えられた可能性があります。\r\n"
    L"ゲームのファイルは変更していません。\r\n"
    L"最新情報をhttp://site.test/にてご確認下さい。";
// Every run here begins with these five events: the scripted confirmation, the cleared log, an
// empty script shown, then the two fetches. EventsAfter strips them and reports a failure if a run
// begins otherwise.
const std::vector<std::wstring> kRunStart = {
    L"confirm", L"clear log", L"script of 0 lines",
    L"fetch http://update.test/qzd/updates/1.0/upinfo.txt to C:\\game\\upinfo.txt", kFetchSignature};

// Builds a SUM line from the content itself, so it always agrees with that content: tab-separated
// name, byte count and hex SHA-256. For "game" the count field is 4, followed by the 64 hex digits
// of its digest.
std::string SumLine(const std::string& name, const std::string& content) {
  const TSha256Digest digest = Sha256Of(content);
  return "SUM\t" + name + "\t" + std::to_string(content.size()) + "\t" + HexText(digest.data(), digest.size()) + "\r\n";
}

// A FOR line that names exactly the address the info was fetched from, so a file carrying it
// counts for this program.
constexpr char kForLine[] = "FOR\thttp://update.test/qzd/updates/1.0/upinfo.txt\r\n";

// Update information for this program's address that names game.exe
// (content "game") for download and start, with serial 7; 5 lines.
std::string GoodInfo(const std::string& serial = "7") {
  // VER carries the serial the record is compared with; with FOR, SUM, DLD and OPN that gives the
  // five lines behind each "script of 5 lines" event.
  return "VER\t" + serial + "\r\n" + kForLine + SumLine("game.exe", "game") +
         "DLD\thttp://h/f/game.exe\tFFFFFFFFFF\r\n"
         "OPN\tgame.exe\tFFFFFFFFFF\r\n";
}

// The server address and the site address; the latter is quoted in every refusal box.
const TRunSettings kSettings{"http://update.test", L"http://site.test/"};

// One signer and one scripted world serve all runs of a test, so files written by a run, such as
// game.exe and the serial record, are still there for the next one.
class SignedTrustTest : public testing::Test {
 protected:
  // Both the run and the trust get views of the same scripted_, and the trust's clock returns
  // today_, so an expiry case can be decided by changing only the info's EXP line.
  TUpdateRun MakeRun(const std::string& key_pem) {
    const TRunServices services = scripted_.Services();
    return TUpdateRun(services,
                      std::make_unique<TSignedTrust>(services, kSettings, key_pem, [this] { return today_; }), kSettings);
  }

  // Serves info with a signature over signed_bytes (info itself unless
  // given), runs once and gives what happened after the signature's fetch.
  std::vector<std::wstring> RunWith(const std::string& info, std::optional<std::string> signature = std::nullopt) {
    // The signature defaults to signer_'s signature over exactly the served info, so a case that
    // changes info without passing a signature still verifies.
    scripted_.bodies[kInfoUrl] = info;
    scripted_.bodies[kSignatureUrl] = signature.value_or(signer_.Sign(info));
    return RunServed(signer_.PublicKeyPem());
  }
  // Only the events are cleared: files, bodies and the serial record carry over, which is how a
  // second run can find game.exe current or the serial already accepted.
  std::vector<std::wstring> RunServed(const std::string& key_pem) {
    scripted_.events.clear();
    MakeRun(key_pem).Run();
    return test::EventsAfter(scripted_.events, kRunStart);
  }
  // A refusal leaves exactly two events after the signature's fetch: the log with its reason and
  // the box; no record is written and no script is shown.
  static std::vector<std::wstring> Refused(const std::wstring& why) {
    return {L"log アップデート情報ファイルを確認できません: " + why, kUnverifiedBox};
  }

  // The test's own key pair; its public key is the one every ordinary run is given, so only its
  // signatures verify.
  test::TTestSigner signer_;
  test::TScriptedRunServices scripted_;
  // The day the trust is told it is; the expiry cases choose EXP days just before, on and after
  // it.
  std::chrono::year_month_day today_{std::chrono::year(2026), std::chrono::December, std::chrono::day(17)};
};

TEST_F(SignedTrustTest, AGoodFileRunsByItsSumLines) {
  scripted_.bodies["http://h/f/game.exe"] = "game";
  // The fingerprints of the lines are wrong on purpose: the SUM lines count.
  const std::vector<std::wstring> expected = {
      L"write " + kRecord,
      L"script of 5 lines",
      L"log ダウンロード: http://h/f/game.exe",
      L"fetch http://h/f/game.exe to C:\\game\\game.exe",
      L"log 実行: game.exe",
      L"open C:\\game\\game.exe in C:\\game\\",
  };
  // On the first run no record exists, so serial 7 is written before the script is shown; game.exe
  // is missing, fetched, found to match its SUM line and started.
  EXPECT_EQ(RunWith(GoodInfo()), expected) << test::EventsText(scripted_.events);
  EXPECT_EQ(scripted_.files[kRecord], AcceptedSerialText(7));

  // The next run finds the file current and records nothing new.
  const std::vector<std::wstring> again = {
      L"script of 5 lines",
      L"log ダウンロード: http://h/f/game.exe",
      L"log ダウンロード済み: http://h/f/game.exe",
      L"log 実行: game.exe",
      L"open C:\\game\\game.exe in C:\\game\\",
  };
  // The record already holds 7, so nothing is written; game.exe now holds "game", which matches
  // the SUM line, so the download line logs it as done without fetching.
  EXPECT_EQ(RunWith(GoodInfo()), again) << test::EventsText(scripted_.events);
}

TEST_F(SignedTrustTest, FilesThatDifferFromTheirSumLineAreNeitherKeptNorStarted) {
  // A local copy of the right fingerprint's length but other bytes, and a
  // server that hands out something else than the SUM line says.
  scripted_.files[L"C:\\game\\game.exe"] = "gamf";
  // Serve runs the body through the content check, which turns "evil" into the "not the file"
  // failure seen below.
  scripted_.bodies["http://h/f/game.exe"] = "evil";
  const std::vector<std::wstring> expected = {
      L"write " + kRecord,
      L"script of 5 lines",
      L"log ダウンロード: http://h/f/game.exe",
      L"fetch http://h/f/game.exe to C:\\game\\game.exe",
      L"log ダウンロードできませんでした: http://h/f/game.exe (通信失敗 : 200 not the file)",
      L"log 実行: game.exe",
      L"log 更新が完了していないため実行しません: game.exe",
      L"box アップデートが完了しなかったため、ゲームを起動しませんでした。\r\n"
      L"更新できなかったファイル: 1 個\r\n"
      L"時間をおいて再度アップデートを行って下さい。\r\n"
      L"最新情報をhttp://site.test/にてご確認下さい。",
  };
  // The failed download leaves its line not updated, so the start line refuses to run and the box
  // counts one file that could not be updated.
  EXPECT_EQ(RunWith(GoodInfo()), expected) << test::EventsText(scripted_.events);
  // The rejected body was never written over the local copy.
  EXPECT_EQ(scripted_.files[L"C:\\game\\game.exe"], "gamf");

  // Without the download line the start line checks the file itself.
  const std::string start_only = "VER\t7\r\n" + std::string(kForLine) + SumLine("game.exe", "game") +
                                 "OPN\tgame.exe\tFFFFFFFFFF\r\n";
  const std::vector<std::wstring> start_refused = {
      L"script of 4 lines",
      L"log 実行: game.exe",
      L"log 実行できません。再度アップデートを行って下さい。: game.exe",
  };
  // Serial 7 is already recorded, so nothing is written; "gamf" fails its SUM line and the start
  // is refused without any fetch.
  EXPECT_EQ(RunWith(start_only), start_refused) << test::EventsText(scripted_.events);
}

TEST_F(SignedTrustTest, EveryRefusalStopsTheRunBeforeAnyLine) {
  // A second key pair; its signatures must not verify under signer_'s public key.
  const test::TTestSigner stranger;
  const std::string info = GoodInfo();
  // Both a missing signature and an oversized one end with this same reason, as if no signature
  // had been fetched.
  const std::wstring not_fetched =
      L"署名ファイルを取得できませんでした (http://update.test/qzd/updates/1.0/upinfo.txt.sig)";
  const struct {
    const char* name;
    std::string info;
    std::optional<std::string> signature;  // nullopt: none is served
    std::wstring why;
  } cases[] = {
      {"signature not served", info, std::nullopt, not_fetched},
      {"signature larger than any signature", info, std::string(1025, '0'), not_fetched},
      {"signature of no DER form", info, "not a signature", L"署名の形式が正しくありません"},
      {"signature by another key", info, stranger.Sign(info), L"署名が一致しません"},
      {"file changed after signing", info + "MSG\tmore\r\n", signer_.Sign(info), L"署名が一致しません"},
      {"no VER line", kForLine + SumLine("game.exe", "game") + "OPN\tgame.exe\tFFFFFFFFFF\r\n",
       signer_.Sign(kForLine + SumLine("game.exe", "game") + "OPN\tgame.exe\tFFFFFFFFFF\r\n"), L"VER 行がありません"},
      {"a download without its SUM line", GoodInfo() + "DLD\thttp://h/f/other.dat\r\n",
       signer_.Sign(GoodInfo() + "DLD\thttp://h/f/other.dat\r\n"), L"SUM 行のないファイルがあります: other.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scripted_.bodies[kInfoUrl] = c.info;
    // The previous case's signature is removed first, so the "not served" case really finds none
    // at its address.
    scripted_.bodies.erase(kSignatureUrl);
    if (c.signature) scripted_.bodies[kSignatureUrl] = *c.signature;
    // Every case, whatever the fault, stops at the log and the box: no line of the file runs.
    EXPECT_EQ(RunServed(signer_.PublicKeyPem()), Refused(c.why)) << test::EventsText(scripted_.events);
    // scripted_.files is not cleared between cases, so this also shows that no earlier case wrote
    // the record.
    EXPECT_FALSE(scripted_.files.contains(kRecord));
  }
}

TEST_F(SignedTrustTest, ARefusedRunForgetsWhatTheRunBeforeVouchedFor) {
  scripted_.bodies["http://h/f/game.exe"] = "game";
  // The first run is accepted and leaves game.exe downloaded, so that the trust has vouched for
  // its bytes once.
  RunWith(GoodInfo());
  ASSERT_EQ(scripted_.files[L"C:\\game\\game.exe"], "game");
  // The next file is refused; a download asked for now has nothing to
  // vouch for its body, which is then never kept.
  scripted_.files.erase(L"C:\\game\\game.exe");
  // The run object is kept so that DownloadIfChanged can be called on it after its refused Run.
  TUpdateRun run = MakeRun(signer_.PublicKeyPem());
  // Only the signature changes; the info served is the same, yet the run is refused for it.
  scripted_.bodies[kSignatureUrl] = "not a signature";
  run.Run();
  // The download is asked for after the refusal, as a script line would ask it.
  run.DownloadIfChanged("http://h/f/game.exe", "FFFFFFFFFF");
  EXPECT_FALSE(scripted_.files.contains(L"C:\\game\\game.exe")) << test::EventsText(scripted_.events);
  // The body is fetched but nothing is recorded after the fetch, and the file stays absent: a
  // refused run does not keep a body on the earlier run's SUM line.
  EXPECT_EQ(scripted_.events.back(), L"fetch http://h/f/game.exe to C:\\game\\game.exe");
}

TEST_F(SignedTrustTest, AnUpdateInformationFileThatCannotBeOpenedEndsTheRun) {
  scripted_.bodies[kInfoUrl] = GoodInfo();
  scripted_.bodies[kSignatureUrl] = signer_.Sign(GoodInfo());
  // Both files are served and signed, but reading the info back from the work folder makes Read
  // throw EFOpenError.
  scripted_.unreadable.insert(L"C:\\game\\upinfo.txt");
  // The open error leaves Run as an exception instead of becoming a refusal with a log and a box.
  EXPECT_THROW(MakeRun(signer_.PublicKeyPem()).Run(), EFOpenError);
  // Nothing is shown after the signature's fetch: no log, no box, no script.
  EXPECT_EQ(scripted_.events.back(), kFetchSignature) << test::EventsText(scripted_.events);
}

TEST_F(SignedTrustTest, AFileCountsOnlyForTheAddressesItsForLinesName) {
  // The rest of a valid file without its FOR lines, which each case supplies.
  const std::string rest = "VER\t7\r\n" + SumLine("game.exe", "game") + "OPN\tgame.exe\tFFFFFFFFFF\r\n";
  const std::wstring not_for_us =
      L"このプログラムのためのアップデート情報ではありません (FOR 行に http://update.test/qzd/updates/1.0/upinfo.txt がありません)";
  // game.exe is already current, so a file that is accepted only starts it.
  scripted_.files[L"C:\\game\\game.exe"] = "game";
  const struct {
    const char* name;
    std::string for_lines;
    std::wstring why;  // empty: the file runs
  } cases[] = {
      {"no FOR line", "", L"FOR 行がありません"},
      {"another game's address", "FOR\thttp://other.test/qzd/updates/1.0/upinfo.txt\r\n", not_for_us},
      {"another channel on the same server", "FOR\thttp://update.test/qzd/updates/beta/upinfo.txt\r\n", not_for_us},
      {"the address in another letter case", "FOR\thttp://UPDATE.test/qzd/updates/1.0/upinfo.txt\r\n", not_for_us},
      {"the address with a slash more", "FOR\thttp://update.test/qzd/updates/1.0/upinfo.txt/\r\n", not_for_us},
      {"the address and more in the field", "FOR\thttp://update.test/qzd/updates/1.0/upinfo.txt\tx\r\n", not_for_us},
      {"the old and the new address", "FOR\thttp://old.test/qzd/updates/1.0/upinfo.txt\r\n" + std::string(kForLine), L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The record is erased each time, so an accepted case writes it anew and a refused one can be
    // seen to leave none.
    scripted_.files.erase(kRecord);
    // RunWith signs the whole text, so only the FOR lines decide each case; the address must match
    // exactly, and any one matching line among several is enough.
    const std::vector<std::wstring> events = RunWith(c.for_lines + rest);
    if (c.why.empty()) {
      ASSERT_FALSE(events.empty());
      EXPECT_EQ(events.back(), L"open C:\\game\\game.exe in C:\\game\\") << test::EventsText(scripted_.events);
    } else {
      EXPECT_EQ(events, Refused(c.why)) << test::EventsText(scripted_.events);
      EXPECT_FALSE(scripted_.files.contains(kRecord));
    }
  }
}

TEST_F(SignedTrustTest, AFileRunsUntilTheEndOfItsExpiryDay) {
  // game.exe is current, so an accepted file ends with its start.
  scripted_.files[L"C:\\game\\game.exe"] = "game";
  const std::wstring expired_box =
      L"box アップデート情報ファイルの有効期限が過ぎているため、更新を中止しました。パソコンの日付と時刻が正しく設定されているか確認してください。\r\n"
      L"ゲームのファイルは変更していません。\r\n"
      L"最新情報をhttp://site.test/にてご確認下さい。";
  const struct {
    const char* name;
    std::string exp_line;
    bool runs;
  } cases[] = {
      {"no EXP line", "", true},
      {"expiring tomorrow", "EXP\t20261218\r\n", true},
      {"expiring today", "EXP\t20261217\r\n", true},
      {"expired yesterday", "EXP\t20261216\r\n", false},
      {"expired a year ago", "EXP\t20251217\r\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Erasing the record lets each refused case show that it wrote none.
    scripted_.files.erase(kRecord);
    const std::vector<std::wstring> events = RunWith(GoodInfo() + c.exp_line);
    if (c.runs) {
      ASSERT_FALSE(events.empty());
      EXPECT_EQ(events.back(), L"open C:\\game\\game.exe in C:\\game\\") << test::EventsText(scripted_.events);
    } else {
      // The reason quotes the EXP field: exp_line without its four leading characters "EXP\t" and
      // its two trailing ones "\r\n".
      const std::vector<std::wstring> expected = {
          L"log アップデート情報ファイルを確認できません: 有効期限が過ぎています (EXP " +
              std::wstring(c.exp_line.begin() + 4, c.exp_line.end() - 2) + L")",
          expired_box};
      EXPECT_EQ(events, expected) << test::EventsText(scripted_.events);
      EXPECT_FALSE(scripted_.files.contains(kRecord));
    }
  }
  // A malformed or second EXP line is a malformed file, whatever the day.
  EXPECT_EQ(RunWith(GoodInfo() + "EXP\t2026-12-31\r\n"), Refused(L"EXP 行が正しくありません: EXP\t2026-12-31"))
      << test::EventsText(scripted_.events);
  // Two EXP lines are refused even when both give the same day.
  EXPECT_EQ(RunWith(GoodInfo() + "EXP\t20261231\r\nEXP\t20261231\r\n"),
            Refused(L"EXP 行が二つあります: EXP\t20261231"))
      << test::EventsText(scripted_.events);
}

TEST_F(SignedTrustTest, AKeyThatCannotBeReadRefusesEveryFile) {
  scripted_.bodies[kInfoUrl] = GoodInfo();
  scripted_.bodies[kSignatureUrl] = signer_.Sign(GoodInfo());
  // A PEM whose body does not read as a key gives the same two events as a refused file, not an
  // exception, and the first run ends there.
  EXPECT_EQ(RunServed("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"),
            Refused(L"組み込みの公開鍵を読めません"))
      << test::EventsText(scripted_.events);
}

TEST_F(SignedTrustTest, TheSerialRecordStopsOlderFilesOnly) {
  const struct {
    const char* name;
    std::optional<std::string> record;  // before the run; none: no record
    std::string serial;                 // of the served file
    std::vector<std::wstring> first_events;
    std::string record_after;
  } cases[] = {
      {"a fresh installation takes any serial", std::nullopt, "3", {L"write " + kRecord, L"script of 5 lines"},
       AcceptedSerialText(3)},
      {"the same serial again", AcceptedSerialText(7), "7", {L"script of 5 lines"}, AcceptedSerialText(7)},
      {"a higher serial is recorded", AcceptedSerialText(7), "8", {L"write " + kRecord, L"script of 5 lines"},
       AcceptedSerialText(8)},
      {"a lower serial is refused", AcceptedSerialText(7), "6",
       Refused(L"古いアップデート情報です (通し番号 6、受け入れ済み 7)"), AcceptedSerialText(7)},
      {"a damaged record is made anew", std::string("GS-ACCEPTED-SERIAL\t7"), "2",
       {L"log 通し番号の記録が壊れているため、記録し直します: " + kRecord, L"write " + kRecord, L"script of 5 lines"},
       AcceptedSerialText(2)},
      {"a record larger than any record is damaged", std::string(65, '7'), "2",
       {L"log 通し番号の記録が壊れているため、記録し直します: " + kRecord, L"write " + kRecord, L"script of 5 lines"},
       AcceptedSerialText(2)},
  };
  // The body matches the SUM line, so each case's run can go on past its first events.
  scripted_.bodies["http://h/f/game.exe"] = "game";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All files are cleared, so each case starts from only the record it names, with game.exe
    // missing.
    scripted_.files.clear();
    if (c.record) scripted_.files[kRecord] = *c.record;
    const std::vector<std::wstring> events = RunWith(GoodInfo(c.serial));
    // Only the first events are compared; the download and start that follow are not what these
    // cases decide.
    ASSERT_GE(events.size(), c.first_events.size()) << test::EventsText(scripted_.events);
    EXPECT_EQ(std::vector<std::wstring>(events.begin(), events.begin() + static_cast<ptrdiff_t>(c.first_events.size())),
              c.first_events)
        << test::EventsText(scripted_.events);
    // Asserting first keeps at() from throwing when the record is missing.
    ASSERT_TRUE(scripted_.files.contains(kRecord));
    // A damaged record is rewritten with the served serial even when that serial is low, while a
    // lower serial against a sound record leaves the record unchanged.
    EXPECT_EQ(scripted_.files.at(kRecord), c.record_after);
  }
}

TEST_F(SignedTrustTest, ARecordThatCannotBeWrittenIsLoggedAndTheUpdateGoesOn) {
  // WriteAtomically throws EFCreateError for this path, so the record cannot be written.
  scripted_.unwritable.insert(kRecord);
  scripted_.files[L"C:\\game\\game.exe"] = "game";
  // The failed write is only logged; the script still runs, and game.exe, already current, is
  // started without a fetch.
  const std::vector<std::wstring> expected = {
      L"log 通し番号を記録できません: " + kRecord,
      L"script of 5 lines",
      L"log ダウンロード: http://h/f/game.exe",
      L"log ダウンロード済み: http://h/f/game.exe",
      L"log 実行: game.exe",
      L"open C:\\game\\game.exe in C:\\game\\",
  };
  EXPECT_EQ(RunWith(GoodInfo()), expected) << test::EventsText(scripted_.events);
}

}  // namespace
}  // namespace gs
