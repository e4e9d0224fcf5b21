// The menu engine: one step of the call loop on the own channel.
#pragma once

namespace velt {

// Runs the current entry as its kind says and decides which entry is
// current next; runs the logout when the step leaves endFlags nonzero.
// Returns -1 when the call must end (kinds 98 and 99), otherwise 0.
//
// The root entry (0) is always shown as a menu: a root that is missing, not
// usable or not of kind 1 appears as an empty menu (item 0 only) with its
// prompt, so that every step of a call waits for input there and a caller
// can still leave by a jump name.
int menuStep();

}  // namespace velt
