// The publishing tool's check of an upload: a good upload passes, and each
// mistake a publisher makes is found at its line, as a game starter built
// with the key would refuse it (or, for a warning, still take it).
#include "tools/publish_upinfo/upload_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/system/sha256.h"
#include "core/text.h"
#include "delta/chunk_index.h"
#include "delta/chunk_rule.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_signer.h"
#include "tools/publish_upinfo/update_information_writer.h"
#include "tools/publish_upinfo/upload_tree.h"

namespace gs {
namespace {

using std::chrono::days;
using std::chrono::sys_days;

// A fixed day keeps the EXP checks independent of the clock. The sample expires 30 days after it.
const std::chrono::year_month_day kToday = std::chrono::year(2026) / 12 / 17;
constexpr char kUpdateBase[] = "http://update.example.com";
// DLD URLs begin with this base, and the content folders lie below it.
constexpr char kBaseUrl[] = "http://cdn.example.com/files";
// Shift-JIS ステージ.txt.
const std::string kStage = "\x83\x58\x83\x65\x81\x5b\x83\x57.txt";

// Lines of the sample publication, from 1.
enum : size_t { kVerLine = 1, kForLine, kExpLine, kStageSumLine, kGameSumLine, kStageDldLine, kGameDldLine, kOpnLine };

// Replaces only the first occurrence. A missing from fails the test and leaves the text unchanged.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The line of text that begins with start, without its line break.
std::string LineStarting(const std::string& text, const std::string& start) {
  // Searches for a line break followed by start, so it finds the first matching line after the
  // first line.
  const size_t at = text.find("\r\n" + start) + 2;
  return text.substr(at, text.find("\r\n", at) - at);
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  // Truncates and writes in binary, so the file holds exactly these bytes.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
}

// Every CR of a text dropped: its line breaks made LF.
std::string WithLf(const std::string& text) {
  std::string lf;
  for (char c : text) {
    if (c != '\r') lf += c;
  }
  return lf;
}

// A content-addressed publication whose update information is signed and
// whose upload tree the check is given.
class TSignedUpload {
 public:
  std::filesystem::path Tree() const { return folder_.Path() / "site"; }
  // Sets the information and signs it in one step. A mistake that edits the information without
  // calling Sign keeps the old signature.
  void Sign(const std::string& text) {
    upload.information = text;
    upload.signature = signer.Sign(text);
  }

  test::TTestSigner signer;
  TUploadToCheck upload;

 protected:
  // The publication's files placed in the tree, its text signed.
  void Upload(const TPublished& published) {
    // The files are placed first and the fields filled after. files takes the tree, whether it is
    // a content-addressed upload tree (true here, false for a game folder served as it is) and the
    // download base.
    PlaceUploadFiles(Tree(), published.uploads);
    upload.public_key_pem = signer.PublicKeyPem();
    upload.update_base_urls = {kUpdateBase};
    Sign(published.text);
    upload.files = {Tree(), true, kBaseUrl};
    upload.today = kToday;
  }

  test::TempFolder folder_;
};

// A content-addressed publication of a program and a data file with a
// Shift-JIS name in a subfolder, its tree placed and the file signed.
class TSampleUpload : public TSignedUpload {
 public:
  TSampleUpload() {
    folder_.WriteFile("game/game.exe", "the program");
    folder_.WriteFile(u8"game/data/ステージ.txt", "stage one");
    const TPublished published = Publish({folder_.Path() / "game",
                                          kBaseUrl,
                                          "game.exe",
                                          "",
                                          20261217,
                                          {kUpdateBase},
                                          std::chrono::year_month_day(sys_days(kToday) + days(30)),
                                          true});
    Upload(published);
  }

  // The DLD line of ステージ.txt, the first one.
  std::string StageDownload() const { return LineStarting(upload.information, "DLD\t"); }
  // The tree's file of ステージ.txt, named by its Shift-JIS bytes.
  std::filesystem::path StageInTree() const {
    const std::string line = StageDownload();
    // The line is "DLD\t<url>\t<fingerprint>". Offset 4 skips "DLD\t", and the last tab ends the
    // URL.
    const std::string url = line.substr(4, line.rfind('\t') - 4);
    // Dropping the base and its slash leaves "<hash>/<name>", which lies under the tree's "files"
    // folder.
    return Tree() / "files" / std::filesystem::path(url.substr(std::string(kBaseUrl).size() + 1));
  }
};

struct TExpected {
  TFindingKind kind;
  // 0 stands for a finding about the whole file rather than about one line.
  size_t line;
  std::string part;  // of the text
};

// Every finding fails the test, warnings included.
TEST(UploadCheck, FindsNothingInAGoodUpload) {
  TSampleUpload sample;
  const std::vector<TFinding> findings = CheckUpload(sample.upload);
  for (const TFinding& finding : findings) ADD_FAILURE() << finding.line << ": " << finding.text;
  EXPECT_FALSE(HasErrors(findings));
}

TEST(UploadCheck, FindsEachMistakeAtItsLine) {
  using enum TFindingKind;
  const test::TTestSigner other_signer;
  // Rewrites the EXP line to kToday plus the given days and signs again. For example, -1 gives
  // "EXP\t20261216".
  const auto expiring = [](int days_after_today) {
    return [days_after_today](TSampleUpload& s) {
      const std::chrono::year_month_day day(sys_days(kToday) + days(days_after_today));
      char text[32];
      std::snprintf(text, sizeof(text), "EXP\t%04d%02u%02u", static_cast<int>(day.year()),
                    static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
      s.Sign(Replaced(s.upload.information, LineStarting(s.upload.information, "EXP"), text));
    };
  };
  const struct {
    const char* name;
    std::function<void(TSampleUpload&)> mistake;
    std::vector<TExpected> expected;
  } cases[] = {
      {"edited after signing",
       [](TSampleUpload& s) {
         // The VER line is changed without re-signing, so the stale signature is the only finding.
         s.upload.information = Replaced(s.upload.information, "VER\t20261217", "VER\t20261218");
       },
       {{Error, 0, "the signature does not match the file"}}},
      {"signed with another key",
       [&](TSampleUpload& s) { s.upload.signature = other_signer.Sign(s.upload.information); },
       {{Error, 0, "the signature does not match the file"}}},
      {"LF line breaks after signing",
       [](TSampleUpload& s) { s.upload.information = WithLf(s.upload.information); },
       {{Error, 0, "its line breaks were changed to LF after signing"}}},
      {"LF line breaks signed so, then edited",
       [](TSampleUpload& s) {
         s.Sign(WithLf(s.upload.information));
         // The LF text is signed as it is, so the finding is the bare LF of the line added after
         // signing.
         s.upload.information += "MSG\tadded\n";
       },
       {{Error, 0, "LF line breaks without CR"}}},
      {"byte-order mark added after signing",
       [](TSampleUpload& s) { s.upload.information = "\xEF\xBB\xBF" + s.upload.information; },
       {{Error, 0, "a UTF-8 byte-order mark was added"},
        {Warning, 1, "byte-order mark"},
        {Error, 0, "VER 行がありません"}}},
      {"no signature",
       [](TSampleUpload& s) { s.upload.signature.reset(); },
       {{Error, 0, "there is no signature file"}}},
      {"signature larger than a game starter fetches",
       [](TSampleUpload& s) { s.upload.signature = std::string(1025, '0'); },
       {{Error, 0, "more than 1,024 bytes"}}},
      {"signature of another form",
       [](TSampleUpload& s) { s.upload.signature = "not DER"; },
       {{Error, 0, "not the DER signature"}}},
      {"update information larger than 1 MiB",
       [](TSampleUpload& s) { s.Sign(s.upload.information + "REM\t" + std::string(1 << 20, 'x') + "\r\n"); },
       {{Error, 0, "more than 1 MiB"}}},
      {"no VER line",
       [](TSampleUpload& s) { s.Sign(Replaced(s.upload.information, "VER\t20261217\r\n", "")); },
       {{Error, 0, "VER 行がありません"}}},
      {"malformed SUM line",
       [](TSampleUpload& s) { s.Sign(Replaced(s.upload.information, "SUM\tgame.exe\t11\t", "SUM\tgame.exe\t1x\t")); },
       {{Error, kGameSumLine, "SUM 行が正しくありません"}}},
      {"no FOR line for the game starters' address",
       [](TSampleUpload& s) {
         s.upload.update_base_urls = {kUpdateBase, "http://beta.example.com"};
       },
       {{Error, 0, "no FOR line names http://beta.example.com/qzd/updates/1.0/upinfo.txt"}}},
      {"a serial below the one published so far",
       [](TSampleUpload& s) { s.upload.published_information = "VER\t2026121721\r\n"; },
       {{Error, kVerLine, "the serial 20261217 is lower than 2026121721 of the update information published so far"}}},
      {"the serial published so far", [](TSampleUpload& s) { s.upload.published_information = "VER\t20261217\r\n"; },
       {}},
      {"EXP yesterday", expiring(-1), {{Error, kExpLine, "the file expired"}}},
      {"EXP in 2 days", expiring(2), {{Warning, kExpLine, "2 day(s) after today"}}},
      {"EXP today", expiring(0), {{Warning, kExpLine, "0 day(s) after today"}}},
      {"EXP in 3 days", expiring(3), {}},
      {"a file missing from the tree",
       [](TSampleUpload& s) { std::filesystem::remove(s.StageInTree()); },
       {{Error, kStageDldLine, "the file is missing"}}},
      {"a file changed in the tree",
       [](TSampleUpload& s) { WriteBytes(s.StageInTree(), "stage 1!!"); },
       {{Error, kStageDldLine, "is not the one its SUM line names"}, {Error, kStageDldLine, "the fingerprint"}}},
      {"a file named in UTF-8 in the tree",
       [](TSampleUpload& s) {
         const std::filesystem::path file = s.StageInTree();
         std::filesystem::rename(file, file.parent_path() / u8"ステージ.txt");
       },
       {{Error, kStageDldLine, "A file of that name in UTF-8 is there"}}},
      {"a wrong fingerprint",
       [](TSampleUpload& s) {
         const std::string line = LineStarting(s.upload.information, "OPN");
         s.Sign(Replaced(s.upload.information, line, line.substr(0, line.size() - 10) + "0000000000"));
       },
       {{Error, kOpnLine, "the fingerprint 0000000000 is not the file's"}}},
      {"two downloads of one file of the game's folder",
       [](TSampleUpload& s) {
         s.Sign(s.upload.information + Replaced(s.StageDownload(), "/files/", "/other/") + "\r\n");
       },
       {{Error, kOpnLine + 1, "writes the same file of the game's folder as line 6"},
        {Error, kOpnLine + 1, "not below http://cdn.example.com/files"}}},
      {"a name the program does not take",
       [](TSampleUpload& s) {
         s.Sign(s.upload.information + "SUM\tcon.txt\t1\t" + std::string(64, '0') + "\r\nDLD\thttp://h/con.txt\tX\r\n");
       },
       {{Error, kOpnLine + 2, "game starters take no such name"}}},
      {"a start of a file no line downloads",
       [](TSampleUpload& s) {
         s.Sign(s.upload.information + "SUM\tother.exe\t1\t" + std::string(64, '0') + "\r\nOPN\tother.exe\tX\r\n");
       },
       {{Warning, kOpnLine + 2, "no DLD line before it downloads other.exe"}}},
      {"a download from another scheme",
       [](TSampleUpload& s) {
         const std::string line = s.StageDownload();
         // A single change yields two errors: the scheme, and the URL no longer lying below the
         // base.
         s.Sign(Replaced(s.upload.information, line, Replaced(line, "http://", "ftp://")));
       },
       {{Error, kStageDldLine, "http:// and https://"}, {Error, kStageDldLine, "not below"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSampleUpload sample;
    // Each case starts from a fresh sample, so no mistake carries into the next case.
    c.mistake(sample);
    const std::vector<TFinding> findings = CheckUpload(sample.upload);
    ASSERT_EQ(findings.size(), c.expected.size());
    for (size_t i = 0; i < findings.size(); ++i) {
      EXPECT_EQ(findings[i].kind, c.expected[i].kind) << findings[i].text;
      EXPECT_EQ(findings[i].line, c.expected[i].line) << findings[i].text;
      EXPECT_NE(findings[i].text.find(c.expected[i].part), std::string::npos) << findings[i].text;
    }
    // The cases list an error first whenever they have one, so the first expected kind tells
    // whether HasErrors must hold.
    EXPECT_EQ(HasErrors(findings), !c.expected.empty() && c.expected[0].kind == Error);
  }
}

TEST(UploadCheck, ShowsTheLineOfAFindingAsText) {
  TSampleUpload sample;
  // Removing all files gives one finding for each DLD line and none again for OPN. line_text shows
  // tabs as "<TAB>" and the name in UTF-8.
  std::filesystem::remove_all(sample.Tree() / "files");
  const std::vector<TFinding> findings = CheckUpload(sample.upload);
  ASSERT_EQ(findings.size(), 2u) << "each missing file once, and not again at the start";
  EXPECT_EQ(findings[0].line, size_t{kStageDldLine});
  const std::string stage = reinterpret_cast<const char*>(u8"/ステージ.txt");
  EXPECT_TRUE(findings[0].line_text.starts_with("DLD<TAB>http://cdn.example.com/files/")) << findings[0].line_text;
  EXPECT_NE(findings[0].line_text.find(stage + "<TAB>"), std::string::npos) << findings[0].line_text;
  EXPECT_NE(findings[0].text.find(stage + " (in "), std::string::npos) << findings[0].text;
  EXPECT_EQ(findings[1].line, size_t{kGameDldLine});
  sample.upload.files.base_url.clear();
  // Files are also found by the URL's last two segments, the content folder and the name, so an
  // empty base gives the same text.
  EXPECT_EQ(CheckUpload(sample.upload)[0].text, findings[0].text) << "found by the URL's last two segments alike";
}

TEST(UploadCheck, FindsFilesOfAServedFolderByTheirUrls) {
  TSampleUpload sample;
  // The game folder served as it is, with the tree's update information.
  const struct {
    const char* name;
    std::string base_url;
  } cases[] = {
      {"by the URL below the base", kBaseUrl},
      {"by the last segment", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TUploadToCheck upload = sample.upload;
    // The tree's files folder is checked as a served game folder: with a base, each URL below it
    // maps to a path; without one, each file is found by its last segment.
    upload.files = {sample.Tree() / "files", false, c.base_url};
    // Without a base each file is looked for by its name alone.
    if (c.base_url.empty()) {
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(sample.Tree() / "files")) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      // The files are collected first and copied afterwards, so copying never adds entries to the
      // folder that is being iterated.
      for (const auto& file : files) std::filesystem::copy_file(file, sample.Tree() / "files" / file.filename());
    }
    const std::vector<TFinding> findings = CheckUpload(upload);
    for (const TFinding& finding : findings) ADD_FAILURE() << finding.line << ": " << finding.text;
  }
}

// A publication with a pack of 1.5 MiB, so that its DLD line has a CHK line
// and the upload tree its chunk index.
class TPackUpload : public TSignedUpload {
 public:
  TPackUpload() {
    folder_.WriteFile("game/game.exe", "the program");
    folder_.WriteFile("game/pack.dat", PackBytes(1));
    const TPublished published = Publish({folder_.Path() / "game", kBaseUrl, "game.exe", "", 20261217,
                                          {kUpdateBase}, std::nullopt, true});
    Upload(published);
    PlaceChunkIndexes(Tree(), published.chunk_indexes);
    EXPECT_EQ(published.chunk_indexes.size(), 1u);
    // Kept so the cases can delete or overwrite the placed index.
    index_path_ = Tree() / published.chunk_indexes.at(0).target;
  }

  static std::string PackBytes(uint32_t seed) {
    std::string bytes(3 << 19, '\0');
    uint32_t state = seed;
    for (char& byte : bytes) {
      // Each byte is the top byte of a linear congruential state. One seed always gives the same
      // 1.5 MiB, and another seed gives another version of the same size.
      state = state * 1664525u + 1013904223u;
      byte = static_cast<char>(state >> 24);
    }
    return bytes;
  }
  const std::filesystem::path& IndexPath() const { return index_path_; }
  // Returns the 1-based number of the first CHK line, or 0 when there is none.
  size_t ChkLine() const {
    const std::vector<std::string> lines = UpdateLines();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].starts_with("CHK\t")) return i + 1;
    }
    return 0;
  }
  std::vector<std::string> UpdateLines() const {
    std::vector<std::string> lines;
    // Splits on CR LF, as the published text ends every line with CR LF.
    for (size_t at = 0; at < upload.information.size();) {
      const size_t end = upload.information.find("\r\n", at);
      lines.push_back(upload.information.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }

 private:
  std::filesystem::path index_path_;
};

// A chunk index that game starters would not use draws only a warning at its CHK line, since the
// file is still downloaded whole.
TEST(UploadCheck, FindsAChunkIndexThatGameStartersWouldNotUse) {
  using enum TFindingKind;
  // The index of another version, put in place under the CHK line's SHA-256.
  const auto other_version = [](TPackUpload& s) {
    const std::string other = TPackUpload::PackBytes(2);
    const std::string bytes = WriteChunkIndex(ChunkIndexOf(ChunksOf(other), kDefaultChunkParameters, other.size(),
                                                           Sha256Of(other)));
    WriteBytes(s.IndexPath(), bytes);
    const std::string line = LineStarting(s.upload.information, "CHK\t");
    const TSha256Digest digest = Sha256Of(bytes);
    // The CHK line gets the new index's SHA-256 and is signed again, so the index matches its line
    // but describes PackBytes(2) rather than the published pack.
    s.Sign(Replaced(s.upload.information, line, line.substr(0, line.rfind('\t') + 1) + HexText(digest.data(), 32)));
  };
  const struct {
    const char* name;
    std::function<void(TPackUpload&)> mistake;
    const char* part;  // of the one warning's text; nullptr: none
  } cases[] = {
      {"as published", [](TPackUpload&) {}, nullptr},
      {"missing from the tree", [](TPackUpload& s) { std::filesystem::remove(s.IndexPath()); },
       "the chunk index is missing"},
      {"changed after publishing", [](TPackUpload& s) { WriteBytes(s.IndexPath(), "GSCHUNKS damaged"); },
       "is not the one its CHK line names"},
      {"of another version of the file", other_version, "describes another version of pack.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPackUpload sample;
    ASSERT_NE(sample.ChkLine(), 0u);
    c.mistake(sample);
    const std::vector<TFinding> findings = CheckUpload(sample.upload);
    // No error may be found in any case, because a game starter still downloads the whole file.
    EXPECT_FALSE(HasErrors(findings)) << "players still get the whole file";
    if (!c.part) {
      for (const TFinding& finding : findings) ADD_FAILURE() << finding.line << ": " << finding.text;
      continue;
    }
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].kind, Warning);
    EXPECT_EQ(findings[0].line, sample.ChkLine());
    EXPECT_NE(findings[0].text.find(c.part), std::string::npos) << findings[0].text;
  }
}

}  // namespace
}  // namespace gs
