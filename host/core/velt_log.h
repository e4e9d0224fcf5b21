// Kept for code written against the earlier name: the host's VELTLOG.DAT
// record is the shared VeltLog, declared with the other loaded tables.
#pragma once

#include "host/core/host_env.h"

namespace velt {
using VeltLogRecord = VeltLog;
}  // namespace velt
