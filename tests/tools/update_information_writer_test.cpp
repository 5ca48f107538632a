// The publishing tool's update information file, read back by the game
// starter's own line rules, against sha1sum and sha256sum, and the upload
// tree of content-addressed publishing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "core/text.h"
#include "delta/chunk_index.h"
#include "tests/support/reference_sha1.h"
#include "tests/support/temp_folder.h"
#include "tools/publish_upinfo/update_information_writer.h"
#include "tools/publish_upinfo/upload_tree.h"
#include "update_info/chunk_index_lines.h"
#include "update_info/local_names.h"
#include "update_info/signed_update_lines.h"
#include "update_info/update_command.h"
#include "update_info/update_information_address.h"
#include "update_info/update_script_lines.h"

namespace gs {
namespace {

// The first word that a command prints for a file.
std::string FirstWordOf(const std::string& command, const std::filesystem::path& file) {
  // The path is put in single quotes so the shell passes it as one argument even when the
  // temporary folder's path holds blanks.
  const std::string line = command + " '" + file.string() + "'";
  FILE* pipe = popen(line.c_str(), "r");
  EXPECT_TRUE(pipe);
  char buffer[256] = {};
  // At most 255 bytes are read into a zeroed buffer, which is enough for a digest of 40 or 64 hex
  // digits. When popen fails, nothing is read and the result is empty after the EXPECT above has
  // already failed.
  const size_t read = pipe ? std::fread(buffer, 1, sizeof(buffer) - 1, pipe) : 0;
  if (pipe) pclose(pipe);
  const std::string output(buffer, read);
  // sha1sum and sha256sum print the digest and then a blank, so the text before the first blank is
  // the hex digest.
  return output.substr(0, output.find(' '));
}

// Builds the 10-character fingerprint a DLD or OPN line carries from the 40-digit SHA-1 hex:
// upper-cased, two digits each at offsets 0, 9, 16, 25 and 32. For example,
// "0123456789abcdef0123456789abcdef01234567" gives "01"+"9A"+"01"+"9A"+"01" = "019A019A01".
std::string FingerprintOfSha1Hex(std::string hex) {
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex.substr(0, 2) + hex.substr(9, 2) + hex.substr(16, 2) + hex.substr(25, 2) + hex.substr(32, 2);
}

// A game's files: a program, a Shift-JIS name, a subfolder, an empty file.
void WriteSampleGame(test::TempFolder& folder) {
  // game.exe is the program each test names as the start. The empty file checks that a size of
  // zero is published like any other.
  folder.WriteFile("files/game.exe", test::RandomBytes(70000, 1));
  folder.WriteFile(u8"files/ステージ.dat", test::RandomBytes(1000, 2));
  folder.WriteFile("files/data/levels/level1.dat", "level one\r\n");
  folder.WriteFile("files/empty.txt", "");
}

TEST(UpdateInformationWriter, OutputReadsBackByTheProgramsRules) {
  test::TempFolder folder;
  const auto files = folder.Path() / "files";
  WriteSampleGame(folder);

  // The message is handed over in UTF-8, and the file must carry it in Shift-JIS; the bytes at
  // message below are what come back.
  const std::string text = WriteUpdateInformation(
      {files, "http://update.example.com/game/", "game.exe", reinterpret_cast<const char*>(u8"更新します"), 20261215,
       {"http://update.example.com"}, std::chrono::year(2026) / 12 / 31});

  // Shift-JIS "ステージ.dat" and "更新します".
  const std::string stage = "\x83\x58\x83\x65\x81\x5b\x83\x57.dat";
  const std::string message = "\x8d\x58\x90\x56\x82\xb5\x82\xdc\x82\xb7";
  std::vector<TUpdateCommand> commands;
  // Each line is parsed by the same line rules a game starter applies, so the assertions see what
  // a player's game starter would.
  for (const std::string& line : UpdateScriptLines(text)) commands.push_back(ParseUpdateCommand(line));
  // One MSG, one VER, one FOR and one EXP line, then a SUM and a DLD line for each of the four
  // files, and the OPN line last: 13 commands.
  ASSERT_EQ(commands.size(), 1u + 1u + 1u + 1u + 4u + 4u + 1u);
  EXPECT_EQ(commands[0].kind, TCommandKind::Message);
  EXPECT_EQ(commands[0].argument, message);
  EXPECT_EQ(commands[1].word, "VER");
  EXPECT_EQ(commands[1].argument, "20261215");
  EXPECT_EQ(commands[2].word, "FOR");
  EXPECT_EQ(commands[2].argument, "http://update.example.com/qzd/updates/1.0/upinfo.txt");
  EXPECT_EQ(commands[3].word, "EXP");
  // The last valid day is written as eight digits, YYYYMMDD.
  EXPECT_EQ(commands[3].argument, "20261231");
  // The first LF directly follows the first CR, so line breaks are CR LF.
  EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1) << "CR LF line breaks";

  TSignedLinesFault fault;
  // The signed-lines reader must accept the text whole; on failure, fault.subject tells what it
  // stopped at.
  const auto signed_lines = ReadSignedUpdateLines(UpdateScriptLines(text), fault);
  ASSERT_TRUE(signed_lines) << fault.subject;
  EXPECT_EQ(signed_lines->serial, 20261215u);
  EXPECT_TRUE(signed_lines->IsFor(UpdateInformationUrl("http://update.example.com")));
  EXPECT_EQ(signed_lines->last_valid_day, std::chrono::year(2026) / 12 / 31);

  // Download URLs are the download base plus each file's path with forward slashes, so subfolders
  // stay in the URL. The Shift-JIS name appears as its raw bytes, not percent-encoded.
  const std::map<std::string, std::filesystem::path> expected = {
      {"http://update.example.com/game/data/levels/level1.dat", files / "data/levels/level1.dat"},
      {"http://update.example.com/game/empty.txt", files / "empty.txt"},
      {"http://update.example.com/game/game.exe", files / "game.exe"},
      {"http://update.example.com/game/" + stage, files / u8"ステージ.dat"},
  };
  std::map<std::string, std::filesystem::path> downloaded;
  for (const TUpdateCommand& command : commands) {
    if (command.kind != TCommandKind::Download) continue;
    // A DLD URL the writer should not have produced fails here, before any lookup.
    ASSERT_TRUE(expected.count(command.field)) << command.field;
    const std::filesystem::path& file = expected.at(command.field);
    downloaded[command.field] = file;
    // The fingerprint must match the one derived from an independent SHA-1, so the writer's own
    // digest code is not trusted to check itself.
    EXPECT_EQ(command.fingerprint, FingerprintOfSha1Hex(test::ReferenceSha1Hex(file))) << command.field;
    // The SUM entry is looked up by the file name a game starter derives from the DLD URL, so SUM
    // and DLD must agree on that name.
    const TExpectedContent* content = signed_lines->Find(UrlToFileName(command.field));
    ASSERT_TRUE(content) << command.field;
    EXPECT_EQ(content->size, std::filesystem::file_size(file));
    // Equality with sha256sum's output also shows that the writer's hex is lower case, as
    // sha256sum prints it.
    EXPECT_EQ(HexText(content->sha256.data(), 32), FirstWordOf("sha256sum", file)) << command.field;
  }
  // Map equality shows that every expected URL got a DLD line.
  EXPECT_EQ(downloaded, expected);

  const TUpdateCommand& start = commands.back();
  EXPECT_EQ(start.kind, TCommandKind::Start);
  EXPECT_EQ(start.field, "game.exe");
  EXPECT_EQ(start.fingerprint, FingerprintOfSha1Hex(test::ReferenceSha1Hex(files / "game.exe")));
}

// A start program in a subfolder is named in OPN by the name its download lands under, "game.exe",
// and the OPN line ends the text. With an empty message no MSG line is written.
TEST(UpdateInformationWriter, StartsAProgramOfASubfolderUnderItsDownloadedName) {
  test::TempFolder folder;
  folder.WriteFile("files/bin/game.exe", "program");
  const std::string text =
      WriteUpdateInformation({folder.Path() / "files", "http://h", "bin/game.exe", "", 1, {"http://h"}});
  EXPECT_EQ(text.substr(text.rfind("OPN")), "OPN\tgame.exe\t" + FingerprintOfSha1Hex(test::ReferenceSha1Hex(
                                                folder.Path() / "files/bin/game.exe")) + "\r\n");
  EXPECT_EQ(text.find("MSG"), std::string::npos);
}

// Each case must throw EPublication. The cases cover names that clash once subfolders are
// flattened, letter case ignored; a start program not among the files; blanks, percents and device
// names; characters that Shift-JIS cannot hold; a message of more than one line; serial 0; no
// files; and a last day whose year no longer fits EXP's four digits.
TEST(UpdateInformationWriter, RefusesWhatAGameStarterWouldReadOtherwise) {
  const struct {
    const char* name;
    std::vector<std::string> files;
    std::string start;
    std::string message;
    uint64_t serial;
    // Left empty in most cases, so those publications get no EXP line.
    std::optional<std::chrono::year_month_day> last_valid_day = std::nullopt;
  } cases[] = {
      {"two files of one name", {"a/game.dat", "b/game.dat", "game.exe"}, "game.exe", "", 1},
      {"two files of one name but for letter case", {"a/Game.dat", "b/game.DAT", "game.exe"}, "game.exe", "", 1},
      {"start not among the files", {"game.dat"}, "game.exe", "", 1},
      {"blank in a name", {"my game.exe"}, "my game.exe", "", 1},
      {"percent in a name", {"a%20b.exe"}, "a%20b.exe", "", 1},
      {"device name", {"con.txt", "game.exe"}, "game.exe", "", 1},
      {"character outside code page 932", {reinterpret_cast<const char*>(u8"gamé€😀.exe")},
       reinterpret_cast<const char*>(u8"gamé€😀.exe"), "", 1},
      {"message of two lines", {"game.exe"}, "game.exe", "one\ntwo", 1},
      {"serial 0", {"game.exe"}, "game.exe", "", 0},
      {"no files", {}, "game.exe", "", 1},
      {"last valid day after the year 9999", {"game.exe"}, "game.exe", "", 1, std::chrono::year(10000) / 1 / 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "files");
    // Every file holds "x", so any clash is by name alone and never by content.
    for (const std::string& name : c.files) folder.WriteFile(std::filesystem::path("files") / name, "x");
    EXPECT_THROW(WriteUpdateInformation(
                     {folder.Path() / "files", "http://h", c.start, c.message, c.serial, {"http://h"}, c.last_valid_day}),
                 EPublication);
  }
}

// The text of the EPublication that a publication raises; empty when none.
std::string RefusalOf(const TPublication& publication) {
  // Runs Publish rather than WriteUpdateInformation, so the refusal comes from the same path the
  // publishing tool takes.
  try {
    Publish(publication);
  } catch (const EPublication& error) {
    return error.what();
  }
  return "";
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search resumes one past each match, so overlapping matches count: "aa" occurs twice in
  // "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Two clashes in one publication must both appear in a single refusal: names differing only in
// letter case, and a top-level name meeting the same name in a subfolder. The note on flattened
// subfolders must appear once, not once for each clash.
TEST(UpdateInformationWriter, ListsEveryNameClashInOneRefusalWithTheNoteOnce) {
  test::TempFolder folder;
  for (const char8_t* name : {u8"game.exe", u8"a/stage.dat", u8"b/Stage.dat", u8"c/ステージ.txt", u8"ステージ.txt"}) {
    folder.WriteFile(std::filesystem::path("files") / name, "x");
  }
  const std::string refusal = RefusalOf({folder.Path() / "files", "http://h", "game.exe", "", 1, {"http://h"}});
  EXPECT_NE(refusal.find("Stage.dat: a/stage.dat and b/Stage.dat"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find(reinterpret_cast<const char*>(u8"ステージ.txt: c/ステージ.txt and ステージ.txt")),
            std::string::npos)
      << refusal;
  EXPECT_EQ(CountOf(refusal, "subfolders are not kept"), 1u) << refusal;
}

// Warnings and notes are matched by substring, one for one and in order, and their counts must be
// exact. A subfolder alone yields a note, not a warning. Each Shift-JIS name yields one warning
// with its percent-encoded request path, and content addressing adds the warning about object
// stores. Two such names share one closing explanation.
TEST(UpdateInformationWriter, WarnsOfNamesOutsideAsciiAndNotesFlattenedSubfolders) {
  const struct {
    const char* name;
    std::vector<std::string> files;
    bool content_addressed;
    std::vector<std::string> warnings;  // parts of them, in order
    std::vector<std::string> notes;
  } cases[] = {
      {"ASCII names in one folder", {"game.exe", "stage.dat"}, false, {}, {}},
      {"a subfolder", {"game.exe", "data/stage.dat"}, false, {}, {"subfolders are not kept (data/stage.dat lands as stage.dat)"}},
      {"a Shift-JIS name, content-addressed",
       {"game.exe", reinterpret_cast<const char*>(u8"data/ステージ.txt")},
       true,
       {reinterpret_cast<const char*>(u8"data/ステージ.txt is asked for as /files/"),
        "object stores (Amazon S3, Google Cloud Storage, Azure Blob Storage) and some CDNs cannot hold Shift-JIS names"},
       {"subfolders are not kept"}},
      {"two Shift-JIS names, each once, the explanation once",
       {"game.exe", reinterpret_cast<const char*>(u8"表.dat"), reinterpret_cast<const char*>(u8"ステージ.txt")},
       false,
       {reinterpret_cast<const char*>(u8"ステージ.txt is asked for as /files/%83%58%83%65%81%5B%83%57.txt"),
        reinterpret_cast<const char*>(u8"表.dat is asked for as /files/%95%5C.dat"), "rename them on the server"},
       {}},
      {"a Shift-JIS folder", {"game.exe", reinterpret_cast<const char*>(u8"データ/a.dat")}, false,
       {"is asked for as /files/%83%66%81%5B%83%5E/a.dat", "object stores"}, {"subfolders are not kept"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    for (const std::string& name : c.files) {
      // The name is turned into a u8string so that path reads it as UTF-8. Each file's content is
      // its own name, so no two files share a content folder.
      folder.WriteFile(std::filesystem::path("files") / std::u8string(name.begin(), name.end()), name);
    }
    // The download base ends in "/files", which is why the expected warnings say "asked for as
    // /files/".
    const TPublished published = Publish(
        {folder.Path() / "files", "http://h/files", "game.exe", "", 1, {"http://h"}, std::nullopt, c.content_addressed});
    ASSERT_EQ(published.warnings.size(), c.warnings.size());
    for (size_t i = 0; i < c.warnings.size(); ++i) {
      EXPECT_NE(published.warnings[i].find(c.warnings[i]), std::string::npos) << published.warnings[i];
    }
    ASSERT_EQ(published.notes.size(), c.notes.size());
    for (size_t i = 0; i < c.notes.size(); ++i) {
      EXPECT_NE(published.notes[i].find(c.notes[i]), std::string::npos) << published.notes[i];
    }
  }
}

// The text between the VER line and the first SUM line of a publication of
// one file.
std::string LinesAfterVersion(const std::vector<std::string>& update_base_urls,
                              std::optional<std::chrono::year_month_day> last_valid_day) {
  // Publishes a single file with serial 7, checks that the last valid day reads back unchanged,
  // and returns only the lines between VER and the first SUM line.
  test::TempFolder folder;
  folder.WriteFile("files/game.exe", "program");
  const std::string text = WriteUpdateInformation(
      {folder.Path() / "files", "http://h/files", "game.exe", "", 7, update_base_urls, last_valid_day});
  TSignedLinesFault fault;
  const auto signed_lines = ReadSignedUpdateLines(UpdateScriptLines(text), fault);
  EXPECT_TRUE(signed_lines) << fault.subject;
  if (signed_lines) {
    EXPECT_EQ(signed_lines->last_valid_day, last_valid_day);
  }
  // "VER\t7\r\n" is seven characters long, so adding 7 lands on the line after VER.
  const size_t after_version = text.find("VER\t7\r\n") + 7;
  return text.substr(after_version, text.find("SUM\t") - after_version);
}

// Each base address gets its own FOR line, in the order given, and a host's letter case and port
// are kept as written.
TEST(UpdateInformationWriter, WritesAForLineForEveryUpdateBaseAddressInOrder) {
  const struct {
    const char* name;
    std::vector<std::string> update_base_urls;
    std::string expected;
  } cases[] = {
      {"one address", {"http://update.example.com"}, "FOR\thttp://update.example.com/qzd/updates/1.0/upinfo.txt\r\n"},
      {"the old server and the new one",
       {"http://old.example.com", "https://New.example.com:8443"},
       "FOR\thttp://old.example.com/qzd/updates/1.0/upinfo.txt\r\n"
       "FOR\thttps://New.example.com:8443/qzd/updates/1.0/upinfo.txt\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LinesAfterVersion(c.update_base_urls, std::nullopt), c.expected);
  }
}

// LastValidDay adds a number of days to today across month and year ends and leap days. 2100 has
// no leap day, because it is divisible by 100 but not by 400. EXP must come directly after the FOR
// lines.
TEST(UpdateInformationWriter, WritesTheLastValidDayAfterTheForLines) {
  using std::chrono::year;
  const struct {
    const char* name;
    std::chrono::year_month_day today;
    int days;
    std::string expected;
  } cases[] = {
      {"the next day", year(2026) / 12 / 15, 1, "20261216"},
      {"over a month's end", year(2026) / 1 / 31, 1, "20260201"},
      {"over a year's end", year(2026) / 12 / 31, 1, "20270101"},
      {"onto a leap day", year(2028) / 2 / 28, 1, "20280229"},
      {"over a leap day", year(2028) / 2 / 28, 2, "20280301"},
      {"no leap day in a century year", year(2100) / 2 / 28, 1, "21000301"},
      {"a month, into the next year", year(2026) / 12 / 15, 30, "20270114"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Going through sys_days makes the addition a count of days, so 2026-12-15 plus 30 days gives
    // 2027-01-14.
    const std::chrono::year_month_day day = LastValidDay(std::chrono::sys_days(c.today), std::chrono::days(c.days));
    EXPECT_EQ(LinesAfterVersion({"http://h"}, day),
              "FOR\thttp://h/qzd/updates/1.0/upinfo.txt\r\nEXP\t" + c.expected + "\r\n");
  }
}

// Each address must throw. A trailing slash is refused because the FOR line appends "/qzd/..."
// itself. Blanks, control characters, DEL and non-ASCII bytes are refused too, as are schemes
// other than http and https and a scheme with no host. The last case shows that every address is
// checked, not only the first.
TEST(UpdateInformationWriter, RefusesAnUpdateBaseAddressThatNoGameStarterIsBuiltWith) {
  const struct {
    const char* name;
    std::vector<std::string> update_base_urls;
  } cases[] = {
      {"none", {}},
      {"empty", {""}},
      {"slash at the end", {"http://update.example.com/"}},
      {"TAB", {"http://update.example.com\t"}},
      {"blank", {"http://update example.com"}},
      {"control character", {"http://update.example.com\x01"}},
      {"DEL", {"http://update.example.com\x7f"}},
      {"character outside ASCII", {reinterpret_cast<const char*>(u8"http://更新.example.com")}},
      {"no scheme", {"update.example.com"}},
      {"scheme other than http and https", {"ftp://update.example.com"}},
      {"scheme without a host", {"http://"}},
      {"the second of two", {"http://update.example.com", "http://new.example.com/"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    folder.WriteFile("files/game.exe", "x");
    EXPECT_THROW(
        WriteUpdateInformation({folder.Path() / "files", "http://h", "game.exe", "", 1, c.update_base_urls}),
        EPublication);
  }
}

std::string ContentOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // The file is read in binary mode, so line breaks reach the comparison unchanged.
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Every file under a folder, by its path inside it.
std::map<std::string, std::string> FilesUnder(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    // Only regular files are listed, keyed by their path relative to the folder with forward
    // slashes, so empty folders do not count.
    files[entry.path().lexically_relative(folder).generic_string()] = ContentOf(entry.path());
  }
  return files;
}

// A content folder is named by the first 16 hex digits, that is 8 bytes, of the SHA-256 of its
// file. The cases are standard SHA-256 test inputs.
TEST(UpdateInformationWriter, NamesAContentFolderByTheFirst16DigitsOfTheSha256) {
  const struct {
    const char* name;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"no bytes", "", "e3b0c44298fc1c14"},
      {"abc", "abc", "ba7816bf8f01cfea"},
      {"the 56-byte FIPS message", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "248d6a61d20638b8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ContentFolderName(Sha256Of(c.bytes)), c.expected);
  }
}

// The same publication is written both ways, and content addressing may change only the DLD URLs.
// Neither the fingerprints nor the local names may change.
TEST(UpdateInformationWriter, ContentAddressedDownloadsKeepTheirNamesAndSumLines) {
  test::TempFolder folder;
  const auto files = folder.Path() / "files";
  WriteSampleGame(folder);
  // The content folder depends only on the bytes, so these two files share one folder, each under
  // its own name.
  folder.WriteFile("files/a/same1.dat", "same");  // one content under two names: one folder
  folder.WriteFile("files/b/same2.dat", "same");
  TPublication publication{files, "http://cdn.example.com/game/files/", "game.exe", "", 3, {"http://h"}};
  const std::string by_path = WriteUpdateInformation(publication);
  publication.content_addressed = true;
  const TPublished by_content = Publish(publication);

  const std::string stage = "\x83\x58\x83\x65\x81\x5b\x83\x57.dat";  // Shift-JIS "ステージ.dat"
  const struct {
    const char* relative;  // inside files
    // Listed in the order of the DLD lines, with the start program last.
    std::string name;      // in the work folder, Shift-JIS
  } expected_files[] = {
      {"a/same1.dat", "same1.dat"},
      {"b/same2.dat", "same2.dat"},
      {"data/levels/level1.dat", "level1.dat"},
      {"empty.txt", "empty.txt"},
      {"ステージ.dat", stage},
      {"game.exe", "game.exe"},  // the program to start last
  };
  const std::vector<std::string> path_lines = UpdateScriptLines(by_path);
  const std::vector<std::string> content_lines = UpdateScriptLines(by_content.text);
  // The two texts must line up line for line; otherwise the comparison below would pair unrelated
  // lines.
  ASSERT_EQ(content_lines.size(), path_lines.size());
  size_t download = 0;
  for (size_t i = 0; i < content_lines.size(); ++i) {
    const TUpdateCommand command = ParseUpdateCommand(content_lines[i]);
    if (command.kind != TCommandKind::Download) {
      EXPECT_EQ(content_lines[i], path_lines[i]) << "every line but DLD as without content addressing";
      continue;
    }
    ASSERT_LT(download, std::size(expected_files));
    const auto& file = expected_files[download++];
    SCOPED_TRACE(file.relative);
    const std::filesystem::path source = files / std::filesystem::path(reinterpret_cast<const char8_t*>(file.relative));
    // sha256sum's first 16 digits should equal ContentFolderName, so the URL's folder is checked
    // against an independent digest.
    const std::string hash = FirstWordOf("sha256sum", source).substr(0, 16);
    // The URL is the base, the content folder and the flattened name as Shift-JIS bytes. For
    // example, data/levels/level1.dat becomes "<hash>/level1.dat".
    EXPECT_EQ(command.field, "http://cdn.example.com/game/files/" + hash + "/" + file.name);
    EXPECT_EQ(command.fingerprint, ParseUpdateCommand(path_lines[i]).fingerprint);
    // The local name must match the one the path-based URL gives, so the game starter writes the
    // same file either way.
    EXPECT_EQ(UrlToFileName(command.field), UrlToFileName(ParseUpdateCommand(path_lines[i]).field));

    ASSERT_EQ(by_content.uploads.size(), std::size(expected_files));
    // Uploads come in DLD order. download has already been incremented, so the current one is
    // download - 1.
    const TUploadFile& upload = by_content.uploads[download - 1];
    EXPECT_EQ(upload.source, source);
    // Named by the bytes a game starter asks for, as nginx and Apache on Linux look a file up.
    EXPECT_EQ(upload.target, std::filesystem::path("files") / hash / std::filesystem::path(file.name));
    // The recorded size is checked against the source file's size.
    EXPECT_EQ(upload.digests.size, std::filesystem::file_size(source));
  }
  EXPECT_EQ(download, std::size(expected_files));
  TSignedLinesFault fault;
  EXPECT_TRUE(ReadSignedUpdateLines(content_lines, fault)) << fault.subject;
  // Without content addressing, Publish gives no upload tree.
  EXPECT_TRUE(Publish({files, "http://h", "game.exe", "", 1, {"http://h"}}).uploads.empty())
      << "no tree without content addressing";
}

// A file of 1 MiB or more gets a CHK line after its DLD line, naming an
// index that describes it by the cut rule the game starters use; a smaller
// one none.
TEST(UpdateInformationWriter, ChunkIndexOfEveryLargeFileAfterItsDownloadLine) {
  test::TempFolder folder;
  const auto files = folder.Path() / "files";
  // A 3 MiB pack gets an index, while game.exe is one byte short of 1 MiB and gets none.
  const std::string pack = test::RandomBytes(3 << 20, 9);
  folder.WriteFile("files/game.exe", test::RandomBytes((1 << 20) - 1, 8));
  folder.WriteFile("files/data/pack.dat", pack);
  TPublication publication{files, "http://cdn.example.com/files", "game.exe", "", 3,
                           {"http://update.example.com", "http://new.example.com"}};
  for (const bool content_addressed : {false, true}) {
    SCOPED_TRACE(content_addressed);
    publication.content_addressed = content_addressed;
    const TPublished published = Publish(publication);
    ASSERT_EQ(published.chunk_indexes.size(), 1u);
    const TChunkIndexFile& index_file = published.chunk_indexes.front();
    // The index is named like a content folder: the first 8 bytes of its own SHA-256, which is 16
    // hex digits.
    const std::string hash = HexText(Sha256Of(index_file.bytes).data(), 8);
    // When content-addressed, the index sits in its own content folder. Otherwise it keeps its
    // plain name and is fetched from the first update base's "/qzd/updates/1.0/" folder, as url
    // below shows.
    EXPECT_EQ(index_file.target, content_addressed ? std::filesystem::path("files") / hash / "pack.dat.gschunks"
                                                   : std::filesystem::path("pack.dat.gschunks"));
    const TChunkIndex index = ParseChunkIndex(index_file.bytes, ChunkIndexCap(pack.size()));
    // The parsed index must equal one built independently from the pack's chunks with the default
    // parameters, its size and its SHA-256.
    EXPECT_EQ(index, ChunkIndexOf(ChunksOf(pack), kDefaultChunkParameters, pack.size(), Sha256Of(pack)));

    const std::vector<std::string> lines = UpdateScriptLines(published.text);
    const auto download = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.starts_with("DLD\t") && line.find("pack.dat") != std::string::npos;
    });
    ASSERT_NE(download, lines.end());
    const std::string url = content_addressed ? "http://cdn.example.com/files/" + hash + "/pack.dat.gschunks"
                                              : "http://update.example.com/qzd/updates/1.0/pack.dat.gschunks";
    // The CHK line follows the pack's DLD line directly and holds the file's name, the index URL
    // and the full 64-digit SHA-256 of the index bytes.
    EXPECT_EQ(*(download + 1),
              "CHK\tpack.dat\t" + url + "\t" + HexText(Sha256Of(index_file.bytes).data(), 32));
    const TChunkIndexLines chunk_lines = ReadChunkIndexLines(lines);
    EXPECT_EQ(chunk_lines.sources.size(), 1u) << "none for the file under 1 MiB";
    ASSERT_TRUE(chunk_lines.Find("pack.dat"));
    EXPECT_EQ(chunk_lines.Find("pack.dat")->url, url);
    TSignedLinesFault fault;
    EXPECT_TRUE(ReadSignedUpdateLines(lines, fault)) << fault.subject;
  }
  // With chunk indexes turned off, neither index files nor CHK lines are written.
  publication.chunk_indexes = false;
  const TPublished without = Publish(publication);
  EXPECT_TRUE(without.chunk_indexes.empty());
  EXPECT_EQ(without.text.find("CHK"), std::string::npos);
}

// PlaceChunkIndexes writes an index, leaves an identical one untouched and overwrites one with
// other bytes.
TEST(UploadTree, PlacesChunkIndexesAndKeepsOnesInPlace) {
  test::TempFolder folder;
  const std::filesystem::path target = std::filesystem::path("files") / "0123456789abcdef" / "pack.dat.gschunks";
  PlaceChunkIndexes(folder.Path() / "tree", {{target, "index one"}});
  const std::filesystem::path placed = folder.Path() / "tree" / target;
  EXPECT_EQ(ContentOf(placed), "index one");
  // The time is moved a day back so that a rewrite of identical bytes would show as a changed
  // time.
  const auto old_time = std::filesystem::last_write_time(placed) - std::chrono::hours(24);
  std::filesystem::last_write_time(placed, old_time);
  PlaceChunkIndexes(folder.Path() / "tree", {{target, "index one"}});
  EXPECT_EQ(std::filesystem::last_write_time(placed), old_time);
  PlaceChunkIndexes(folder.Path() / "tree", {{target, "index two"}});
  EXPECT_EQ(ContentOf(placed), "index two");
}

// A publication of the files under folder/files, content-addressed.
std::vector<TUploadFile> UploadsOf(const test::TempFolder& folder) {
  // The last two fields are no last valid day and content addressing on, so the result carries an
  // upload tree.
  return Publish({folder.Path() / "files", "http://h", "game.exe", "", 1, {"http://h"}, std::nullopt, true}).uploads;
}

TEST(UploadTree, CopiesEveryFileByteForByteIntoItsContentFolder) {
  test::TempFolder folder;
  // Larger than the copy's pieces and no multiple of them.
  const std::string large = test::RandomBytes((3 << 20) + 17, 3);
  folder.WriteFile("files/game.exe", large);
  folder.WriteFile("files/data/empty.dat", "");
  const auto tree = folder.Path() / "out";  // made by the placement

  // The tree folder does not exist yet, so placement must create it.
  const TPlacement placement = PlaceUploadFiles(tree, UploadsOf(folder));
  // copied counts files written, and kept counts files already present with the right bytes.
  EXPECT_EQ(placement.copied, 2u);
  EXPECT_EQ(placement.kept, 0u);
  const std::map<std::string, std::string> expected = {
      {"files/" + ContentFolderName(Sha256Of(large)) + "/game.exe", large},
      {"files/e3b0c44298fc1c14/empty.dat", ""},
  };
  EXPECT_EQ(FilesUnder(tree), expected) << "the files, and no partial copy beside them";
}

// Only identical bytes keep a file in place. Other bytes of the same size, and shorter or longer
// files, are all replaced, so the check compares content and not just size.
TEST(UploadTree, KeepsAFileInPlaceAndReplacesOneOfOtherContent) {
  const std::string content = "the program";
  const std::string target = "files/" + ContentFolderName(Sha256Of(content)) + "/game.exe";
  const struct {
    const char* name;
    std::optional<std::string> before;  // in the tree; none: no file
    bool kept;
  } cases[] = {
      {"the same bytes", content, true},
      {"other bytes of the same size", "the Program", false},
      {"a shorter file", "the prog", false},
      {"a longer file", content + "!", false},
  };
  // A kept file must keep this write time, while a replaced one gets a new time.
  const auto an_hour_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    folder.WriteFile("files/game.exe", content);
    const auto tree = folder.Path() / "out";
    if (c.before) {
      folder.WriteFile("out/" + target, *c.before);
      std::filesystem::last_write_time(tree / target, an_hour_ago);
    }
    const TPlacement placement = PlaceUploadFiles(tree, UploadsOf(folder));
    EXPECT_EQ(placement.kept, c.kept ? 1u : 0u);
    EXPECT_EQ(placement.copied, c.kept ? 0u : 1u);
    EXPECT_EQ(FilesUnder(tree), (std::map<std::string, std::string>{{target, content}}));
    EXPECT_EQ(std::filesystem::last_write_time(tree / target) == an_hour_ago, c.kept) << "untouched when kept";
  }
}

TEST(UploadTree, GivesTheSystemsReasonWhenItCannotPlaceAFile) {
  test::TempFolder folder;
  folder.WriteFile("files/game.exe", "the program");
  const std::vector<TUploadFile> uploads = UploadsOf(folder);
  // A regular file sits where the content folder should be, so creating the folder fails, and the
  // refusal must carry the system's own text for ENOTDIR.
  folder.WriteFile("out/" + uploads[0].target.parent_path().generic_string(), "a file, no folder");
  try {
    PlaceUploadFiles(folder.Path() / "out", uploads);
    // Reached only if placement threw nothing.
    ADD_FAILURE() << "placed";
  } catch (const EPublication& error) {
    EXPECT_NE(std::string(error.what()).find(std::strerror(ENOTDIR)), std::string::npos) << error.what();
  }
}

// The uploads hold the digests taken at publication. Any later change to the source must throw,
// and nothing may be left in the tree.
TEST(UploadTree, RefusesAFileThatChangedAfterItWasPublished) {
  const struct {
    const char* name;
    std::string now;
  } cases[] = {
      {"other bytes of the same size", "the Program"},
      {"longer", "the program, version 2"},
      {"shorter", "the prog"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    folder.WriteFile("files/game.exe", "the program");
    const std::vector<TUploadFile> uploads = UploadsOf(folder);
    folder.WriteFile("files/game.exe", c.now);
    EXPECT_THROW(PlaceUploadFiles(folder.Path() / "out", uploads), EPublication);
    EXPECT_EQ(FilesUnder(folder.Path() / "out"), (std::map<std::string, std::string>{})) << "no copy left behind";
  }
}

}  // namespace
}  // namespace gs
