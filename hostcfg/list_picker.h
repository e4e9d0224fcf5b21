// The scrolling list for long tables (members, menu entries, boards): 19
// rows of "%3d  %s" on rows 6-24 under a "Num." header, moved through with
// the cursor keys, a page of 10 at a time with cursor right and left.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hostcfg/screen.h"

namespace velt::hostcfg {

constexpr int kListRows = 19;

// Shows texts and lets the operator pick one, starting on index start.
// Returns the 0-based index picked with Enter, or -1 for ESC (and for an
// empty list).
int pickFromList(Screen& screen, const std::vector<std::string>& texts, std::string_view header, int start);

}  // namespace velt::hostcfg
