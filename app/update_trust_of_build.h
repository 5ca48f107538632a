// The trust this build of the program has in update information, chosen
// once from its build settings: signed update information with the
// publisher's key built in, fingerprints alone without one.
#pragma once

#include <memory>

#include "run/run_services.h"
#include "run/update_trust.h"

namespace gs {

std::unique_ptr<TUpdateTrust> UpdateTrustOfBuild(const TRunServices& services);

// What the update run of this build is built with: the update server and
// the service site.
TRunSettings RunSettingsOfBuild();

}  // namespace gs
