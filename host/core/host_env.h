// The host-wide tables loaded at start: the environment image and where it
// came from. The other loaded tables (members, menus, boards, VELTLOG.DAT)
// are declared in host/core/host_tables.h.
#pragma once

#include <string>

#include "shared/env_config.h"

namespace velt {

extern EnvConfig env;
// The path VELT.CFG was read from; LINES.CFG is looked for beside it.
extern std::string envFilePath;

}  // namespace velt
