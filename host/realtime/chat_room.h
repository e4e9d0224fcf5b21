// Chat rooms: callers on different channels talk in real time. Rooms 1-4
// are the chat rooms of menu kinds 41-44; room 9 is the card-game room,
// the same machinery with the game attached through CardGameHooks. A room
// is the set of channels whose `room` field holds its number; every line
// typed in it goes at once to every channel in it, the sender's included.
//
// Lines to other channels are written straight into their transmit rings
// (sendMarked: never waiting, a full ring loses bytes), with the colour
// markers 0x01-0x06 turned into escape sequences for receivers who have
// ESC-S on and dropped for the others.
#pragma once

#include <cstdint>

namespace velt {

constexpr int kRoomSlots = 10;        // room numbers 0-9; 0 is "in no room"
constexpr int kCardGameRoom = 9;
constexpr int kCardGameRoomSeats = 10;
constexpr uint8_t kRoomLockedBit = 0x01;

// Per room number: bit 0 set while the room is locked. Cleared when the
// last caller leaves.
extern uint8_t roomLocked[kRoomSlots];

// The whole stay of the own channel in room r (1-9); returns when the
// caller leaves with "//", is refused entry, or the call ends. Any other
// room number returns at once.
void enterRoom(int r);

// Sends text unchanged (markers translated) to every channel in room r,
// one receiver at a time under roomLock.
void roomLine(int r, const char* text);
// "\r\x04[System]\x06 " and the text (at most 99 bytes in all, never
// cutting a double-byte character) as a room line / to the own channel.
void roomNotice(int r, const char* text);
void selfNotice(const char* text);
// How many channels are in room r.
int roomCount(int r);

// A dice expression, the text after "//": optional digits (the count), "D"
// or "d", then nothing or digits (the faces, 6 when absent or 0). Returns
// false for anything else.
bool parseDice(const char* text, int& count, int& faces);
// A die: a uniform draw from 1 to faces.
using DieRoller = int (*)(int faces);
int randomDie(int faces);
// Rolls count dice of faces sides (count outside 1-20 becomes 1, faces
// outside 1-100 becomes 6) and announces the rolls, their sum and the
// number of faces to room r as one line, under the member's own log name.
void rollDice(int r, int count, int faces, DieRoller roll = &randomDie);

// What the card game does in room 9. Every hook is optional. channel is
// the own channel of the task that calls.
struct CardGameHooks {
  // A line beginning with "/", before the room commands see it (start
  // requests "//S<n>", the hand "//L").
  void (*slashLine)(int channel, const char* line) = nullptr;
  // True while the game waits for this channel's answer.
  bool (*awaitsAnswer)(int channel) = nullptr;
  // An empty line while an answer is awaited: show the question again.
  void (*askAgain)(int channel) = nullptr;
  // A chat line; true when the game took it as this channel's answer (it
  // is then not sent to the room).
  bool (*takeLine)(int channel, const char* line) = nullptr;
  // The channel has left room 9: a running game hands its seats over.
  void (*playerLeft)(int channel) = nullptr;
  // Room 9 has emptied: the game goes back to its ended state.
  void (*roomEmptied)() = nullptr;
};
// Installed by the card game at start-up; nullptr removes the hooks.
void setCardGameHooks(const CardGameHooks* hooks);
const CardGameHooks* cardGameHooks();

// Registers menu kinds 41-44 (rooms 1-4) and the telegrams, which the
// rooms' "/T" command sends.
void installChatRooms();

}  // namespace velt
