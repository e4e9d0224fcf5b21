// Steps of the configuration utility on a pseudo-terminal that several
// end-to-end tests take.
#pragma once

#include <string>

#include "tests/integration/pty_program.h"

namespace velt::itest {

// From the member settings menu: a new member with the ID, password and log
// name (general class, level 0), registered; back at the member settings
// menu.
void addMember(PtyProgram& cfg, const std::string& id, const std::string& password, const std::string& logName);

// From the main menu: leave, save every file under the name loaded, and
// see the utility end with status 0.
void saveAllAndLeave(PtyProgram& cfg);

}  // namespace velt::itest
