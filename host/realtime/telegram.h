// Telegrams: one-line messages from a logged-in caller to the callers on
// other channels. A telegram is never stored; it waits in the receiver's
// notice queue and appears the next time that receiver waits for input.
#pragma once

#include <array>
#include <cstdint>

#include "host/core/channel.h"

namespace velt {

// One flag per channel, 1 = send to this channel.
using ReceiverSet = std::array<uint8_t, kMaxChannels>;

// Menu kind 92: shows the Who list, asks for the receivers ("ALL" or channel
// numbers separated by spaces) and the text, and delivers it.
void sendTelegram();

// Queues "[<sender channel>.<sender log name>]<text>\r\n" for every chosen,
// open channel whose caller is logged in and accepts telegrams, and tells
// the sender, one line per receiver, what became of it. A receiver whose
// queue has no room for the whole telegram gets none of it, and the sender
// is told so. Returns the number of receivers the telegram was queued for.
int deliverTelegram(const ReceiverSet& receivers, const char* text);

// "/T" or "/t", a channel digit (or "1" and a second digit, for 10-19) and
// the text. Returns 1 when the line named an open channel and went to
// deliverTelegram, 0 when it is not a usable shortcut (nothing is sent).
int telegramShortcut(const char* line);

// Registers menu kind 92 and the "/T" shortcut of the menu prompts.
void installTelegrams();

}  // namespace velt
