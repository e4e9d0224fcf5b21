// Kind 1: showing a menu and reading the caller's choice, as a numbered
// list (normal or expert form) or with the ten-key selector.
#pragma once

#include <cstdint>

namespace velt {

// Displays entry index as a menu and reads one choice; moves menu (and
// prevMenu) when a choice is made. An entry that is not a usable menu is
// shown as an empty one (item 0 only).
void runMenuChoice(uint16_t index);

// The numbered form.
void numberedMenu(uint16_t index);
// The ten-key selector.
void tenKeySelector(uint16_t index);

// Longest line read at a menu prompt.
constexpr int kMenuLineLimit = 190;

}  // namespace velt
