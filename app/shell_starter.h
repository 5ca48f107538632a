// Starting a file of the work folder through the Windows shell, owned by the
// application's hidden window.
#pragma once

#include "run/file_starter.h"

namespace gs {

class TShellStarter : public TFileStarter {
 public:
  std::optional<std::wstring> Open(const std::wstring& path, const std::wstring& folder) override;
};

}  // namespace gs
