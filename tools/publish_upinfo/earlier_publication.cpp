/*
 * Checks that a publication does not replace update information that carries a higher serial.
 * SerialOfUpdateInformation scans the script lines for version commands and keeps the largest
 * decimal argument. CheckSerialNotLower reads the file at the output path and compares that serial
 * with the new one. An absent file, or one without any valid version line, passes. A read failure
 * becomes EPublication naming the path.
 */
#include "tools/publish_upinfo/earlier_publication.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "core/exceptions.h"
#include "core/system/whole_file.h"
#include "core/text.h"
#include "tools/publish_upinfo/update_information_writer.h"
#include "update_info/signed_update_lines.h"
#include "update_info/update_command.h"
#include "update_info/update_script_lines.h"

namespace gs {
namespace {

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::optional<uint64_t> SerialOfUpdateInformation(std::string_view text) {
  std::optional<uint64_t> highest;
  for (const std::string& line : UpdateScriptLines(text)) {
    const TUpdateCommand command = ParseUpdateCommand(line);
    if (command.word != kVersionCommandWord) continue;
    const std::optional<uint64_t> serial = DecimalNumber(command.argument);
    // Version arguments that are not decimal are skipped rather than refused, so lines VER 5, VER
    // x, VER 9 give 9.
    if (serial) highest = std::max(highest.value_or(0), *serial);
  }
  return highest;
}

void CheckSerialNotLower(const std::filesystem::path& path, uint64_t serial, bool lower_allowed) {
  std::error_code error;
  // The existence check reports failures through error, which is not inspected, so a path whose
  // existence cannot be determined counts as absent and passes.
  if (lower_allowed || !std::filesystem::exists(path, error)) return;
  std::string text;
  try {
    text = ReadWholeFile(path);
  } catch (const Exception& failure) {
    throw EPublication("cannot read the update information to be replaced, " + Utf8(path) +
                       ", for its serial: " + failure.what());
  }
  const std::optional<uint64_t> published = SerialOfUpdateInformation(text);
  // An equal serial passes, so republishing 20261215 over a file holding 20261215 is accepted.
  if (!published || serial >= *published) return;
  throw EPublication("serial " + std::to_string(serial) + " is lower than " + std::to_string(*published) + " of " +
                     Utf8(path) + ", which this publication replaces: game starters that accepted " +
                     std::to_string(*published) +
                     " refuse every lower serial and tell the player that the update could not be verified. "
                     "Give a serial above it (the date and time, such as 202612181530, works), or "
                     "--allow-lower-serial if no game starter has fetched that file");
}

}  // namespace gs
