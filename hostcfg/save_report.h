// What the operator reads when a save falls short.
#pragma once

#include <string>
#include <vector>

#include "hostcfg/screen.h"

namespace velt::hostcfg {

// A save that fell short must not look as if it had worked: the screen
// names the files that were not written (as host paths) and waits for a
// key; every change is still in memory, to be saved again.
void reportUnsaved(Screen& screen, const std::vector<std::string>& paths);

}  // namespace velt::hostcfg
