// The Who list: one line for every logged-in channel.
#pragma once

namespace velt {

// Shows channel, activity label, ID, log name and line note of every
// channel with a logged-in caller; a "*" after the channel number marks a
// caller who refuses talk. Menu kind 91; chat rooms and telegrams show it
// too.
void showWho();

}  // namespace velt
