// The files of the work folder that lines of the update information file
// name. Names come from the network, so each is checked on the very wide
// text that the file or shell call will get.
#pragma once

#include <string>

namespace gs {

// The local file of a URL: the work folder followed by the URL's last path
// segment. Raises EFCreateError for a segment that is no Shift-JIS, a device
// or no file name at all: such a name is never written (nor read: a device
// could hang).
std::wstring LocalFileOf(const std::wstring& work_dir, const std::string& url);

// The file that a start line names: the work folder followed by the name.
// Raises Exception for a name that is no Shift-JIS or that leads out of the
// work folder or to a device. A folder inside it ("", ".", "bin\\") is no
// way out: reading it for its fingerprint fails like for any folder.
std::wstring StartFileOf(const std::wstring& work_dir, const std::string& name);

}  // namespace gs
