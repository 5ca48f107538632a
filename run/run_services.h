// Everything outside the update run that it works through, handed to it and
// to the trust it is built with, and the settings it is built with.
#pragma once

#include <string>

#include "run/file_fetcher.h"
#include "run/file_starter.h"
#include "run/update_view.h"
#include "run/work_files.h"

namespace gs {

struct TRunServices {
  TUpdateView& view;
  TFileFetcher& fetcher;
  TWorkFiles& files;
  TFileStarter& starter;
  // The folder of the program's executable, ending in a backslash; every
  // local file is this followed by a file name.
  std::wstring work_dir;
};

struct TRunSettings {
  // Scheme and host (and port) of the update server, without a slash at the
  // end; the update information file is fetched from below it.
  std::string update_base_url;
  // The service's web site, named when the update information cannot be
  // fetched or trusted.
  std::wstring service_site_url;
};

}  // namespace gs
