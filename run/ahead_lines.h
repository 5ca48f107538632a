// Which download lines may fetch their file ahead of their turn, while the
// run is still at an earlier line, and by which server the transfers are
// counted. A transfer ahead only fills its URL's partial file; its line
// still replaces the local file, in line order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "update_info/update_command.h"

namespace gs {

struct TAheadLine {
  size_t index = 0;  // of the line among the run's lines
  std::string url;
  std::string fingerprint;
  std::wstring local;
};

// The download lines of commands that may go ahead: not the update
// information file (information_local), not a local file that two download
// lines name (the second line's transfer would have to wait for the first
// line's file), not a URL without a file of the work folder.
std::vector<TAheadLine> LinesThatMayGoAhead(const std::vector<TUpdateCommand>& commands, const std::wstring& work_dir,
                                            const std::wstring& information_local);

// The server whose connections a transfer of url counts against: scheme,
// host (letter case ignored) and port. Within a run the proxy policy gives
// each such server one route, so the route is part of it too.
std::string ServerOfUrl(const std::string& url);

}  // namespace gs
