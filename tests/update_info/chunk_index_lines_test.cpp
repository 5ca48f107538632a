// The CHK lines: which file gets which chunk index, and which lines are not used.
#include "update_info/chunk_index_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "update_info/update_script_lines.h"

namespace gs {
namespace {

// Two well-formed digests of 64 hex digits; the tests only rely on their differing.
constexpr char kDigest[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr char kOtherDigest[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Runs the text through UpdateScriptLines and then ReadChunkIndexLines, so every test parses the
// same way a real file would.
TChunkIndexLines Read(const std::string& file) { return ReadChunkIndexLines(UpdateScriptLines(file)); }

// The index URL found for a file name; "" for none.
std::string UrlFor(const std::string& file, const char* name) {
  const TChunkIndexLines lines = Read(file);
  const TChunkIndexSource* source = lines.Find(name);
  // Find gives a null pointer when no usable line names the file, which becomes "" here.
  return source ? source->url : "";
}

TEST(ChunkIndexLines, FindsTheIndexOfAFile) {
  // The DLD line before the CHK line shows that the reader passes over other commands.
  const std::string file = std::string("DLD\thttp://h/f/pack.dat\tA970BA859C\r\n") +
                           "CHK\tpack.dat\thttp://h/f/pack.dat.gschunks\t" + kDigest + "\r\n";
  const TChunkIndexLines lines = Read(file);
  const TChunkIndexSource* source = lines.Find("pack.dat");
  ASSERT_TRUE(source);
  EXPECT_EQ(source->url, "http://h/f/pack.dat.gschunks");
  // sha256 holds the 32 raw digest bytes. Turning them back into hex must reproduce the lower-case
  // kDigest.
  EXPECT_EQ(HexText(source->sha256.data(), 32), kDigest);
  EXPECT_FALSE(lines.Find("other.dat"));
}

// Older game starters, and the run's other lines, pass over it.
TEST(ChunkIndexLines, IsNoCommandOfTheRun) {
  // A CHK line parses to kind None yet keeps its word, so a run can tell it apart from an unknown
  // command.
  const TUpdateCommand command = ParseUpdateCommand(std::string("CHK\tpack.dat\thttp://h/i\t") + kDigest);
  EXPECT_EQ(command.kind, TCommandKind::None);
  EXPECT_EQ(command.word, kChunkIndexCommandWord);
}

// A usable line has exactly four TAB-separated fields: a non-empty name, an http or https URL with
// a host, and 64 hex digits in either case. Repeating an identical line changes nothing, and two
// lines that disagree drop the name entirely. A malformed line is simply ignored. Names compare
// byte for byte, except that '/' matches '\\'.
TEST(ChunkIndexLines, WhichLinesAreUsed) {
  const std::string line = std::string("CHK\tpack.dat\thttp://h/i\t") + kDigest + "\r\n";
  const struct {
    const char* name;
    std::string file;
    const char* looked_up;
    const char* url;  // "" for no index
  } cases[] = {
      {"one line", line, "pack.dat", "http://h/i"},
      {"the word in any case", std::string("cHk\tpack.dat\thttp://h/i\t") + kDigest, "pack.dat", "http://h/i"},
      {"digest in capitals", std::string("CHK\tpack.dat\thttps://h/i\t") + UpperCase(kDigest), "pack.dat",
       "https://h/i"},
      {"a subfolder's name either way", std::string("CHK\tdata/pack.dat\thttp://h/i\t") + kDigest,
       "data\\pack.dat", "http://h/i"},
      {"names compared byte for byte", line, "PACK.DAT", ""},
      {"the same line twice is one", line + line, "pack.dat", "http://h/i"},
      {"two lines that disagree: none", line + "CHK\tpack.dat\thttp://h/j\t" + kDigest, "pack.dat", ""},
      {"two digests that disagree: none", line + "CHK\tpack.dat\thttp://h/i\t" + kOtherDigest, "pack.dat", ""},
      {"a malformed line beside a good one", line + "CHK\tpack.dat\thttp://h/j\t" + "12", "pack.dat", "http://h/i"},
      {"short digest", std::string("CHK\tpack.dat\thttp://h/i\t") + std::string(kDigest, 62), "pack.dat", ""},
      {"digest not hex", std::string("CHK\tpack.dat\thttp://h/i\t") + std::string(64, 'g'), "pack.dat", ""},
      {"a field more", std::string("CHK\tpack.dat\thttp://h/i\t") + kDigest + "\tx", "pack.dat", ""},
      {"no digest", "CHK\tpack.dat\thttp://h/i", "pack.dat", ""},
      {"no name", std::string("CHK\t\thttp://h/i\t") + kDigest, "", ""},
      {"not an HTTP URL", std::string("CHK\tpack.dat\tftp://h/i\t") + kDigest, "pack.dat", ""},
      {"a scheme alone", std::string("CHK\tpack.dat\thttp://\t") + kDigest, "pack.dat", ""},
      {"a blank for the TAB: no command", std::string("CHK pack.dat\thttp://h/i\t") + kDigest, "pack.dat", ""},
  };
  // Each row is read afresh through UrlFor, so one row's lines never affect another's.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UrlFor(c.file, c.looked_up), c.url);
  }
}

}  // namespace
}  // namespace gs
