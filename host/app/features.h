// Registers every feature's menu kinds and background-job work. Features
// live in their own subsystems and hook themselves in here, so the menu
// engine and the job frame never need to know them by name.
#pragma once

namespace velt {

void installFeatures();

}  // namespace velt
