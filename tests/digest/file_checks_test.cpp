// The checks of a run's files on real files and real worker threads: a
// record is taken only when everything it holds is still so, and every
// doubt costs a whole read, never a wrong answer.
#include "digest/file_checks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "core/exceptions.h"
#include "core/system/sha256.h"
#include "core/text.h"
#include "tests/support/temp_folder.h"

namespace gs {
namespace {

using namespace std::chrono_literals;

// Asks for SHA-1 alone, so every expected TFileDigests here leaves its third part empty.
constexpr TDigestKinds kSha1{.sha1 = true};

// Waits by polling; once told to end, gives up at once where it may.
class TPollingWait : public TWorkWait {
 public:
  // Counts calls to WaitUntil; tests zero it and check it stays zero to show a result came without
  // any waiting.
  int waits = 0;
  bool told_to_end = false;
  // Returns false without polling only when the test has set told_to_end and the caller chose to
  // give up. Otherwise it polls done every millisecond and returns true once it holds, even when
  // told to end, which is how ReadAndHold still finishes a file.
  bool WaitUntil(const std::function<bool()>& done, TOnToldToEnd on_told_to_end) override {
    ++waits;
    if (told_to_end && on_told_to_end == TOnToldToEnd::GiveUp) return false;
    while (!done()) std::this_thread::sleep_for(1ms);
    return true;
  }
  bool ToldToEnd() const override { return told_to_end; }
};

// Expected digests worked out in memory with TSecHash, apart from the code under test: the byte
// count as size, the SHA-1 and no SHA-256, since kSha1 asks for none.
TFileDigests Sha1DigestsOf(const std::string& bytes) {
  TSecHash sha1;
  sha1.Update(bytes.data(), bytes.size());
  return {bytes.size(), sha1.Final(), std::nullopt};
}

// A digest no file here has: a record that gives it was taken unread.
constexpr TSecHashDigest kForged{1, 2, 3, 4, 5};

// Keeps only the SHA-1 of each result, so comparisons ignore the size the record or the read
// gives.
std::vector<std::optional<TSecHashDigest>> Sha1s(const std::vector<TFileDigests>& digests) {
  std::vector<std::optional<TSecHashDigest>> sha1s;
  for (const TFileDigests& d : digests) sha1s.push_back(d.sha1);
  return sha1s;
}

// Each test gets one temporary folder and one polling wait, shared by every run and every
// TFileChecks it makes.
class FileChecksTest : public ::testing::Test {
 protected:
  // The clock runs late by skew: a record of a file written just now is then
  // old enough to hold.
  TFileChecks Checks(int64_t skew) {
    // The clock is FileTimeNow() plus skew. With Hour() the records of files written just now look
    // an hour old. With 0 they fall within the margin of the files' times.
    return TFileChecks(kSha1, [] {}, 2, [skew] { return FileTimeNow() + skew; });
  }
  // Appending an empty part leaves a trailing separator, so Dir() + L"missing.bin" names a file
  // inside the folder.
  std::wstring Dir() const { return (folder_.Path() / "").wstring(); }
  std::wstring Write(const std::string& name, const std::string& bytes) {
    return folder_.WriteFile(name, bytes).wstring();
  }
  // The records of a record text, every digest replaced by the forged one.
  std::string Forged(const std::string& text) {
    // Records are read relative to this folder; records is empty on failure and fault then says
    // why.
    TReadRecords read = ReadDigestRecords(text, WideToUtf8(Dir()));
    EXPECT_TRUE(read.records) << WideToUtf8(read.fault);
    for (auto& [name, record] : *read.records) {
      // A run that gives kForged back took this record without reading the file; a run that reads
      // gives the true digest.
      record.digests.sha1 = kForged;
    }
    return DigestRecordText(*read.records, WideToUtf8(Dir()));
  }
  // One run over paths: their digests, in order, and the record text it ends with.
  std::vector<TFileDigests> Run(TFileChecks& checks, const std::optional<std::string>& record_text,
                                const std::vector<std::wstring>& paths, std::optional<std::string>* end_text = nullptr,
                                std::optional<std::wstring>* note = nullptr) {
    // Begin returns a note only when the record text given cannot be used; no text at all gives
    // none.
    const std::optional<std::wstring> begun = checks.Begin(Dir(), record_text, paths);
    if (note) *note = begun;
    std::vector<TFileDigests> digests;
    for (const std::wstring& path : paths) {
      // Asked in path order with the fixture's wait, so tests can count the waits the run needed.
      digests.push_back(checks.DigestsOf(path, wait_));
    }
    // End gives no text when the records did not change or when the run was told to end.
    const std::optional<std::string> text = checks.End(wait_);
    if (end_text) *end_text = text;
    return digests;
  }
  // One hour in file-time units, used as the skew that lets a record count as old enough.
  static int64_t Hour() { return 3600 * kFileTimeSecond; }

  test::TempFolder folder_;
  TPollingWait wait_;
};

TEST_F(FileChecksTest, FirstRunReadsEveryFileAndRecordsIt) {
  // A 3 MiB random file, a short one and an empty one in a subfolder: each is read whole on a
  // first run.
  const std::vector<std::wstring> paths = {Write("a.bin", test::RandomBytes(3 << 20, 1)), Write("b.bin", "bee"),
                                           Write("sub/c.bin", "")};
  TFileChecks checks = Checks(Hour());
  std::optional<std::string> text;
  std::optional<std::wstring> note;
  const std::vector<TFileDigests> digests = Run(checks, std::nullopt, paths, &text, &note);
  EXPECT_EQ(digests, (std::vector{Sha1DigestsOf(test::RandomBytes(3 << 20, 1)), Sha1DigestsOf("bee"),
                                  Sha1DigestsOf("")}));
  EXPECT_FALSE(note) << "no record file yet is no fault";
  ASSERT_TRUE(text);
  const TReadRecords read = ReadDigestRecords(*text, WideToUtf8(Dir()));
  ASSERT_TRUE(read.records);
  EXPECT_EQ(read.records->size(), 3u);
  // The record's name may use either separator.
  EXPECT_TRUE(read.records->contains("sub/c.bin") || read.records->contains("sub\\c.bin"));
}

TEST_F(FileChecksTest, RecordThatHoldsIsTakenUnreadAndAnUnchangedRunWritesNothing) {
  const std::vector<std::wstring> paths = {Write("a.bin", "alpha"), Write("b.bin", "beta")};
  TFileChecks checks = Checks(Hour());
  std::optional<std::string> text;
  Run(checks, std::nullopt, paths, &text);
  ASSERT_TRUE(text);
  // Zeroed so that only the second run's waits are counted.
  wait_.waits = 0;
  std::optional<std::string> second_text;
  // Sizes 5 and 4 are those of "alpha" and "beta". Sha1s drops them, so only the forged SHA-1
  // shows the records were taken.
  EXPECT_EQ(Sha1s(Run(checks, Forged(*text), paths, &second_text)), Sha1s({{5, kForged}, {4, kForged}}));
  EXPECT_EQ(wait_.waits, 0) << "nothing to wait for";
  EXPECT_FALSE(second_text) << "the records did not change";
}

TEST_F(FileChecksTest, DigestsKnownWithoutWaitingServeTheLineWithoutASecondRead) {
  // Not in the first run's records, so the second run must read it. Its 1 MiB is read ahead while
  // the test polls.
  const std::wstring read_ahead = Write("a.bin", test::RandomBytes(1 << 20, 2));
  const std::wstring recorded = Write("b.bin", "beta");
  TFileChecks checks = Checks(Hour());
  std::optional<std::string> text;
  Run(checks, std::nullopt, {recorded}, &text);
  ASSERT_TRUE(text);
  checks.Begin(Dir(), Forged(*text), {read_ahead, recorded});
  // 4 is the size of "beta". The digests come straight from the forged record, with nothing read.
  EXPECT_EQ(checks.ReadyDigestsOf(recorded), (TFileDigests{4, kForged, std::nullopt})) << "from its record";
  // A path not named to Begin has nothing ready.
  EXPECT_FALSE(checks.ReadyDigestsOf(Dir() + L"missing.bin"));
  std::optional<TFileDigests> ready;
  while (!(ready = checks.ReadyDigestsOf(read_ahead))) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(*ready, Sha1DigestsOf(test::RandomBytes(1 << 20, 2)));
  wait_.waits = 0;
  // Gives the digests the read ahead already found, with no second read.
  EXPECT_EQ(checks.DigestsOf(read_ahead, wait_), *ready);
  EXPECT_EQ(wait_.waits, 0) << "the read taken ahead serves the line";
  checks.End(wait_);
}

TEST_F(FileChecksTest, EveryDoubtMeansAWholeRead) {
  struct Case {
    const char* what;
    int64_t first_skew;  // the clock of the run that records
    // Runs on the file between the two runs, with the record text already forged.
    std::function<void(const std::wstring& path)> change_file;
    // Turns the forged record text before the second run gets it.
    std::function<std::string(std::string text)> change_record;
    std::optional<std::wstring> note;
  };
  // These leave the file or the record as the first run left them.
  const auto keep_file = [](const std::wstring&) {};
  const auto keep_record = [](std::string text) { return text; };
  const std::wstring damaged = L"記録が壊れています";
  const Case cases[] = {
      {"same size, other content, last-write time set back", Hour(),
       [](const std::wstring& path) {
         // The size and last-write time match the record after this; only the bytes differ.
         const auto time = std::filesystem::last_write_time(path);
         std::ofstream(std::filesystem::path(path), std::ios::binary) << "ALPHA";
         std::filesystem::last_write_time(path, time);
       },
       keep_record, std::nullopt},
      {"replaced by another file of the same size and times", Hour(),
       [this](const std::wstring& path) {
         // A new file of the same five bytes, given the old file's last-write time, then renamed
         // over it.
         const std::wstring other = Write("other.bin", "ALPHA");
         std::filesystem::last_write_time(other, std::filesystem::last_write_time(path));
         std::filesystem::rename(other, path);
       },
       keep_record, std::nullopt},
      {"recorded within the margin of the file's times", 0, keep_file, keep_record, std::nullopt},
      {"record file damaged", Hour(), keep_file,
       [](std::string text) {
         // Flips the lowest bit of the middle character.
         text[text.size() / 2] ^= 1;
         return text;
       },
       L"ファイル確認の記録を使えません (" + damaged},
      {"record file truncated", Hour(), keep_file, [](std::string text) { return text.substr(0, text.size() - 3); },
       L"ファイル確認の記録を使えません (" + damaged},
      {"record file empty", Hour(), keep_file, [](std::string) { return std::string(); },
       L"ファイル確認の記録を使えません (" + damaged},
      {"record file of another folder", Hour(), keep_file,
       [this](std::string text) {
         // The same records written out for the folder "elsewhere/", so they do not belong to
         // Dir().
         return DigestRecordText(*ReadDigestRecords(text, WideToUtf8(Dir())).records, "elsewhere/");
       },
       L"ファイル確認の記録を使えません (別のフォルダの記録です"},
  };
  for (const Case& c : cases) {
    // Rewritten for each case, so every case starts from "alpha" with fresh times.
    const std::wstring path = Write("a.bin", "alpha");
    TFileChecks first = Checks(c.first_skew);
    std::optional<std::string> text;
    Run(first, std::nullopt, {path}, &text);
    ASSERT_TRUE(text) << c.what;
    // Forged before any change, so a record taken unread would show kForged.
    const std::string record_text = c.change_record(Forged(*text));
    c.change_file(path);
    TFileChecks second = Checks(Hour());
    std::optional<std::wstring> note;
    std::optional<std::string> second_text;
    const std::vector<TFileDigests> digests = Run(second, record_text, {path}, &second_text, &note);
    // The expected digest comes from what the file holds after the change.
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(digests, std::vector{Sha1DigestsOf(content)}) << c.what;
    EXPECT_EQ(note.has_value(), c.note.has_value()) << c.what;
    // Only the note's start is compared; the test does not pin what follows it.
    if (note && c.note) EXPECT_EQ(note->substr(0, c.note->size()), *c.note) << c.what;
    // Every case ends with record text, built from the whole read.
    EXPECT_TRUE(second_text) << c.what << ": the record is made anew";
  }
}

TEST_F(FileChecksTest, ReadingTakenBeforeAnEarlierLineRewroteTheFileIsNotUsed) {
  const std::wstring path = Write("a.bin", "first content");
  TFileChecks checks = Checks(Hour());
  // No record text, so this file can only be read; Begin may start reading it at once.
  checks.Begin(Dir(), std::nullopt, {path});
  std::this_thread::sleep_for(200ms);  // read ahead by now
  const std::wstring replacement = Write("new.bin", "other content");
  // Replaces the file after the read ahead; DigestsOf must not give that read's digest.
  std::filesystem::rename(replacement, path);
  EXPECT_EQ(checks.DigestsOf(path, wait_), Sha1DigestsOf("other content"));
}

TEST_F(FileChecksTest, DownloadedFileIsRecordedOnceTheMarginHasPassed) {
  const std::wstring path = Write("got.bin", "downloaded");
  // Skew 0 keeps the downloaded file within the margin, so End must wait it out before recording
  // it.
  TFileChecks checks = Checks(0);
  checks.Begin(Dir(), std::nullopt, {});
  // The digests come from the download, not from reading the file.
  checks.Downloaded(path, Sha1DigestsOf("downloaded"));
  const auto started = std::chrono::steady_clock::now();
  const std::optional<std::string> text = checks.End(wait_);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 1500ms) << "waited for the margin";
  ASSERT_TRUE(text);
  // The next run takes it unread.
  EXPECT_EQ(Sha1s(Run(checks, Forged(*text), {path})), Sha1s({{10, kForged}}));
}

TEST_F(FileChecksTest, DownloadedFileChangedBeforeTheRunEndsIsNotRecorded) {
  const std::wstring path = Write("got.bin", "downloaded");
  TFileChecks checks = Checks(0);
  checks.Begin(Dir(), std::nullopt, {});
  checks.Downloaded(path, Sha1DigestsOf("downloaded"));
  // The same ten bytes in capitals, renamed over the file after Downloaded, so the record no
  // longer holds.
  std::filesystem::rename(Write("x.bin", "DOWNLOADED"), path);
  const std::optional<std::string> text = checks.End(wait_);
  ASSERT_TRUE(text);
  // The changed download leaves no record at all.
  EXPECT_TRUE(ReadDigestRecords(*text, WideToUtf8(Dir())).records->empty());
}

TEST_F(FileChecksTest, FailuresAreThoseOfAWholeRead) {
  TFileChecks checks = Checks(Hour());
  checks.Begin(Dir(), std::nullopt, {});
  // A missing file raises what a whole read raises, by either call.
  EXPECT_THROW(checks.DigestsOf(Dir() + L"missing.bin", wait_), ESecHashException);
  EXPECT_THROW(checks.ReadAndHold(Dir() + L"missing.bin", wait_), ESecHashException);
}

TEST_F(FileChecksTest, OnceToldToEndOnlyTheFileToStartIsStillReadAndNothingIsRecorded) {
  TFileChecks checks = Checks(Hour());
  checks.Begin(Dir(), std::nullopt, {});
  const std::wstring game = Write("game.exe", "the game");
  // Downloaded before the end is asked, yet End records nothing.
  checks.Downloaded(Write("got.bin", "got"), Sha1DigestsOf("got"));
  wait_.told_to_end = true;
  // A file named to no one is abandoned with EAbort once told to end.
  EXPECT_THROW(checks.DigestsOf(Write("a.bin", "alpha"), wait_), EAbort);
  // ReadAndHold is still read through, since the wait polls on when its caller does not give up.
  EXPECT_EQ(checks.ReadAndHold(game, wait_).digests, Sha1DigestsOf("the game"));
  EXPECT_FALSE(checks.End(wait_));
}

TEST_F(FileChecksTest, HeldFileIsReadWholeAndRecorded) {
  const std::wstring path = Write("game.exe", "the game");
  TFileChecks checks = Checks(Hour());
  checks.Begin(Dir(), std::nullopt, {path});
  // Gives the digests together with an open file in the held result.
  const THeldFile held = checks.ReadAndHold(path, wait_);
  EXPECT_EQ(held.digests, Sha1DigestsOf("the game"));
  EXPECT_TRUE(held.file);
  const std::optional<std::string> text = checks.End(wait_);
  ASSERT_TRUE(text);
  // The held file's read counts like any other whole read.
  EXPECT_EQ(ReadDigestRecords(*text, WideToUtf8(Dir())).records->size(), 1u);
}

// What a read feeds besides the digests comes back with them; an input that
// fails is let go, and the digests stand.
TEST_F(FileChecksTest, AnInputFedBesideTheDigestsComesBackUnlessItFailed) {
  class TCollected final : public TDigestInput {
   public:
    // An input made with fails set takes its first piece and throws on every later one.
    explicit TCollected(bool fails) : fails_(fails) {}
    void Update(const void* data, size_t size) override {
      if (fails_ && !bytes.empty()) throw EInOutError(5, L"input failed");
      bytes.append(static_cast<const char*>(data), size);
    }
    std::string bytes;

   private:
    bool fails_;
  };
  // 2 MiB and 7 bytes of random data, fed to both the digests and the input.
  const std::string content = test::RandomBytes((2 << 20) + 7, 3);
  const std::wstring fed = Write("fed.bin", content);
  const std::wstring failing = Write("failing.bin", content);
  TFileChecks checks = Checks(Hour());
  // The fourth argument makes an input for each path; only the one for failing.bin fails.
  checks.Begin(Dir(), std::nullopt, {fed, failing}, [&](const std::filesystem::path& path) {
    return std::make_unique<TCollected>(path == std::filesystem::path(failing));
  });
  EXPECT_EQ(checks.DigestsOf(fed, wait_), Sha1DigestsOf(content));
  // Hands over the input that was fed beside the fed file's read.
  const std::unique_ptr<TDigestInput> input = checks.TakeAlsoFed(fed);
  ASSERT_TRUE(input);
  EXPECT_TRUE(static_cast<TCollected&>(*input).bytes == content) << "every byte, in order";
  EXPECT_EQ(checks.DigestsOf(failing, wait_), Sha1DigestsOf(content));
  // The failed input is dropped, yet the digests on the line above still matched the content.
  EXPECT_FALSE(checks.TakeAlsoFed(failing));
  checks.End(wait_);
}

}  // namespace
}  // namespace gs
