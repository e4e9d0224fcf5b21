// The frame of the utility: start-up with the loading of every table, the
// main menu that leads to the editors, and the save dialog at the end.
#pragma once

#include <string>

#include "hostcfg/config_data.h"
#include "hostcfg/screen.h"

namespace velt::hostcfg {

// Results of the save dialog.
enum SaveChoice : int {
  kSaveContinue = 0,      // back to the main menu
  kSaveEnvironment = 1,   // VELT.CFG only, then end
  kSaveEverything = 2,    // VELT.CFG and the four tables, then end
  kSaveNothing = 3,       // end without writing
};

// Exit status when the host or another hostcfg works on the same data
// directory: the utility then changes nothing.
constexpr int kExitBoardInUse = 3;

// The whole run: finds and loads VELT.CFG (opening the system settings at
// once when there is none), loads the tables, runs the main menu. Returns
// the exit status: 0, 1 when the member table cannot be allocated, or
// kExitBoardInUse.
int runHostcfg(Screen& screen, const std::string& argument, const std::string& programPath);

// The main menu, until the save dialog ends the run (or the input ends,
// which leaves without saving).
void mainMenu(Screen& screen, ConfigData& data);

// Asks whether and what to save, saves it, and returns the SaveChoice.
int saveDialog(Screen& screen, ConfigData& data);

// Lets the operator edit the remembered path of VELT.CFG, then writes the
// image there. Returns 0, or -1 when the file could not be written.
int saveEnvironmentFile(Screen& screen, ConfigData& data);

}  // namespace velt::hostcfg
