// What downloads leave in the work folder, cleared at the end of a run:
// partial files that no line names any more or that lie there for longer
// than a week, descriptions without their partial file, and the temporary
// files of bodies and records that a program ended while writing. Windows
// only.
#pragma once

#include <string>
#include <vector>

namespace gs {

// work_dir ends in a backslash; named_urls are the download lines' URLs.
void RemoveDownloadLeftovers(const std::wstring& work_dir, const std::vector<std::string>& named_urls);

}  // namespace gs
