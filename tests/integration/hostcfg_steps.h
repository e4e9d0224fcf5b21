// Steps of the configuration utility on a pseudo-terminal that several
// end-to-end tests take.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/integration/pty_program.h"

namespace velt::itest {

// One step through the utility's menus: types keys (none when empty), then
// waits for `screen` and after it for the number prompt ("番号") the next
// keys go to. Fails with what the screen showed.
::testing::AssertionResult step(PtyProgram& cfg, const std::string& keys, const std::string& screen);

// From the member settings menu: the new member screen with the ID,
// password and log name typed (general class, level 0), not yet registered.
void typeNewMember(PtyProgram& cfg, const std::string& id, const std::string& password, const std::string& logName);

// From the member settings menu: a new member with the ID, password and log
// name (general class, level 0), registered; back at the member settings
// menu.
void addMember(PtyProgram& cfg, const std::string& id, const std::string& password, const std::string& logName);

// From the main menu: leave and save every file under the name loaded.
void saveAll(PtyProgram& cfg);
// The same, and see the utility end with status 0.
void saveAllAndLeave(PtyProgram& cfg);

}  // namespace velt::itest
