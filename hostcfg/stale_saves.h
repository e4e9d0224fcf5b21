// What a save that never finished leaves behind. Every data file is
// rewritten through a temporary "<file>.$$$" that is renamed over the file
// once it is complete, so a program killed in between leaves that
// temporary file in the data directory, and it stays there: no later save
// of another file takes it away.
#pragma once

#include "shared/env_config.h"

namespace velt::hostcfg {

// Removes the temporary files of the data files the utility and the host
// rewrite in env's data directory. Call it only while holding that
// directory's board lock: then no other program is writing there, and
// every such file is a save that was given up.
void removeStaleSaves(const EnvConfig& env);

}  // namespace velt::hostcfg
