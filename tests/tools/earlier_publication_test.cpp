// The serial of the update information a publication replaces, read as game
// starters read VER lines, and the refusal to go below it.
#include "tools/publish_upinfo/earlier_publication.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/temp_folder.h"
#include "tools/publish_upinfo/update_information_writer.h"

namespace gs {
namespace {

// The cases fix how VER lines are read. The word matches in any case, LF and CR LF both end a
// line, and blanks around the line are ignored. The value must be all digits after exactly one
// TAB, and with several VER lines the highest wins. Without a valid VER line the result is an
// empty optional.
TEST(EarlierPublication, ReadsTheSerialAsGameStartersDo) {
  const struct {
    const char* name;
    std::string text;
    std::optional<uint64_t> serial;
  } cases[] = {
      {"one VER line", "VER\t2026121721\r\nFOR\thttp://h/qzd/updates/1.0/upinfo.txt\r\n", 2026121721},
      {"lower-case word, LF", "MSG\thello\nver\t7\n", 7},
      {"blanks around the line", "  VER\t42  \r\n", 42},
      {"no VER line (a file for game starters without the key)", "DLD\thttp://h/a.dat\t0123456789\r\n", std::nullopt},
      {"malformed VER line", "VER\t12a\r\n", std::nullopt},
      {"two VER lines: the higher one", "VER\t5\r\nVER\t9\r\n", 9},
      {"a blank in place of the TAB", "VER 5\r\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SerialOfUpdateInformation(c.text), c.serial);
  }
}

// The cases require a throw only when the file at path holds a higher serial and lowering is not
// allowed; an equal serial passes, and a missing file or one without a VER line sets no lower
// bound.
TEST(EarlierPublication, RefusesASerialBelowTheReplacedOneUnlessAllowed) {
  const struct {
    const char* name;
    std::optional<std::string> replaced;  // none: no file yet
    uint64_t serial;
    bool lower_allowed;
    bool refused;
  } cases[] = {
      {"lower", "VER\t2026121721\r\n", 20261218, false, true},
      {"lower, allowed", "VER\t2026121721\r\n", 20261218, true, false},
      {"the same", "VER\t2026121721\r\n", 2026121721, false, false},
      {"higher", "VER\t2026121721\r\n", 2026121722, false, false},
      {"no file to replace", std::nullopt, 1, false, false},
      {"a file without VER line", "MSG\thello\r\n", 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    const std::filesystem::path path = folder.Path() / "upinfo.txt";
    if (c.replaced) folder.WriteFile("upinfo.txt", *c.replaced);
    // Only the "lower" case is refused, so the expected text below names that case's two serials.
    if (c.refused) {
      try {
        CheckSerialNotLower(path, c.serial, c.lower_allowed);
        ADD_FAILURE() << "not refused";
      } catch (const EPublication& error) {
        // The refusal must name both serials and the option that allows a lower one, so the
        // publisher can see how to go ahead.
        EXPECT_NE(std::string(error.what()).find("serial 20261218 is lower than 2026121721"), std::string::npos)
            << error.what();
        EXPECT_NE(std::string(error.what()).find("--allow-lower-serial"), std::string::npos) << error.what();
      }
    } else {
      EXPECT_NO_THROW(CheckSerialNotLower(path, c.serial, c.lower_allowed));
    }
  }
}

}  // namespace
}  // namespace gs
