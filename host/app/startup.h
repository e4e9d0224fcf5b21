// The host's main flow: load VELT.CFG and the tables, open the lines, start
// the tasks, run the console loop as task 0 until the operator (or a stop
// signal) stops the host, then shut down in a fixed order.
#pragma once

#include <cstdint>

namespace velt {

// Exit status when another host or hostcfg already works on the board's
// data directory (0 after a stop, 1 out of memory, 2 a bad command line,
// 255 no environment file).
constexpr int kExitBoardInUse = 3;
// Exit status of a stop that could not write all of its data files (a full
// disk, a read-only directory): what could be written was, the event log
// names what was not, and a service manager sees the stop failed.
constexpr int kExitDataNotSaved = 4;

int hostMain(int argc, char** argv);

// Loads VELTLOG.DAT, the member list, MENU.DAT and BBSLIST.DAT from the
// environment's data path into the host's tables.
void loadHostTables();

// Shutdown steps that write data: VELTLOG.DAT, every logged-in channel's
// member data, and USERID.DAT when members changed or are logged in. Each
// is tried whatever became of the others; false when any of them failed.
bool writeShutdownData();

}  // namespace velt
