// Checks a demo board's data files after a run: every file whole, every
// index consistent with its data file, the mail links between inboxes and
// sent lists consistent, and every acknowledged post and mail present with
// its text.
#pragma once

#include <string>
#include <vector>

#include "tests/stress/board_callers.h"

namespace velt::stress {

struct StoreReport {
  std::vector<std::string> problems;  // empty when everything is sound
  size_t boardMessages = 0;
  size_t inboxMessages = 0;
  size_t sentRecords = 0;
};

// dir is the demo board's directory (VELT.CFG, DATA/, BBS/, MAIL/).
StoreReport checkStore(const std::string& dir, const Acknowledged& acknowledged);

}  // namespace velt::stress
