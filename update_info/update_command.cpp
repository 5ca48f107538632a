/*
 * Turns one script line into a TUpdateCommand. The line is trimmed and split at its first TAB into
 * word and argument, and the word is upper-cased and mapped to a kind. Download and start
 * arguments are split once more into field and fingerprint.
 */
#include "update_info/update_command.h"

#include "update_info/line_text.h"

namespace gs {

namespace {

TCommandKind KindOfWord(const std::string& word) {
  if (word == kMessageCommandWord) return TCommandKind::Message;
  if (word == kDownloadCommandWord) return TCommandKind::Download;
  if (word == kStartCommandWord) return TCommandKind::Start;
  return TCommandKind::None;
}

}  // namespace

TUpdateCommand ParseUpdateCommand(std::string_view line) {
  TUpdateCommand command;
  const std::string trimmed = Trim(line);
  // A blank line keeps every member empty and kind None.
  if (trimmed.empty()) return command;
  SplitAtFirst(trimmed, kTab, command.word, command.argument);
  command.word = UpperCase(command.word);
  command.kind = KindOfWord(command.word);
  if (command.kind == TCommandKind::Download || command.kind == TCommandKind::Start) {
    SplitAtFirst(command.argument, kTab, command.field, command.fingerprint);
  }
  return command;
}

}  // namespace gs
