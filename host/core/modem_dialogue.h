// Talking to a line's modem in Hayes commands: sending the initialisation
// string, reading the replies, acting on the result lines while waiting for
// a call, and hanging up. Everything runs in the line's own task and goes
// through the channel I/O of the own channel.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velt {

// Longest modem line waitForCall collects (further bytes are dropped).
constexpr int kModemLineMax = 40;
// Longest reply line readModemReply keeps.
constexpr int kModemReplyMax = 18;
// Characters a line note holds (the 20th byte is its NUL).
constexpr int kLineNoteChars = 19;

// Ticks between the steps of the dialogue.
constexpr uint16_t kInitSettleTicks = 60;  // before the string and after each reply
constexpr uint16_t kReplyPollTicks = 15;   // readModemReply's poll
constexpr int kReplyPolls = 20;            // 300 ticks of silence end a reply wait
constexpr uint16_t kHangUpTicks = 180;     // DTR off

// Writes the own channel's line note: at most kLineNoteChars characters of
// text, never more than `length` bytes of it, ending at its NUL. Asks the
// console to redraw its channel table.
void setLineNote(const char* text, size_t length);
// Empties the own channel's line note.
void clearLineNote();

// Sends the own channel's modem command string. Each further "AT" (any
// letter case) in it starts a new command line: CR is sent, the reply is
// awaited and the line settles for 60 ticks before the next command. A line
// on a direct cable sends nothing.
void modemInit();

// Reads reply lines until one begins with "OK" or "ERROR" (which becomes the
// line note) or the modem stays silent for 300 ticks.
void readModemReply();

// Acts on one modem result line of `length` bytes (NUL-terminated at
// length). Returns 1 when the shown line state must be refreshed.
int interpretModemLine(const char* line, int length);

// Serial channel: DTR and RTS off for 180 ticks, then on again. Channel 0:
// nothing.
void hangUp();

}  // namespace velt
