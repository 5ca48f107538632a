#include "run/ahead_lines.h"

#include <cwctype>
#include <map>

#include "core/exceptions.h"
#include "core/text.h"
#include "httpcli/url_parts.h"
#include "run/work_folder.h"

namespace gs {
namespace {

// File names of the work folder are the same whatever the letter case.
std::wstring FoldedName(std::wstring name) {
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return name;
}

}  // namespace

std::vector<TAheadLine> LinesThatMayGoAhead(const std::vector<TUpdateCommand>& commands, const std::wstring& work_dir,
                                            const std::wstring& information_local) {
  std::vector<TAheadLine> lines;
  std::map<std::wstring, int> named;
  for (size_t index = 0; index < commands.size(); ++index) {
    const TUpdateCommand& command = commands[index];
    if (command.kind != TCommandKind::Download) continue;
    try {
      const std::wstring local = LocalFileOf(work_dir, command.field);
      ++named[FoldedName(local)];
      lines.push_back({index, command.field, command.fingerprint, local});
    } catch (const Exception&) {
      // No file of the work folder: the line fails on its own at its turn.
    }
  }
  std::erase_if(lines, [&](const TAheadLine& line) {
    return named[FoldedName(line.local)] > 1 || FoldedName(line.local) == FoldedName(information_local);
  });
  return lines;
}

std::string ServerOfUrl(const std::string& url) {
  const TUrlParts parts = SplitUrl(url);
  return parts.scheme + "://" + LowerCase(parts.host) + ":" + parts.port;
}

}  // namespace gs
