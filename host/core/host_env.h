// The host's environment image, loaded from VELT.CFG once at start and read
// by every part of the host for its directory prefixes and line settings.
#pragma once

#include "shared/env_config.h"

namespace velt {

extern EnvConfig env;

}  // namespace velt
