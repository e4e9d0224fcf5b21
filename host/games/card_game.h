// The online card game (UNO) of the card-game room, chat room 9. One game
// runs in the whole host; the clock task runs its steps, and the room hands
// it what the players type through the hooks installCardGame sets:
// - a line beginning with "/": cardGameCommand (starts a game with "//S",
//   "//S4", "//S5"; shows the caller's hand with "//L"), then the room's own
//   command as usual;
// - an empty line: if cardGameAwaits(channel), the room puts "\r\n" and
//   cardGameShowQuestion() shows the question again;
// - any other line: if cardGameTakeAnswer(channel, line) returns true, the
//   line was the player's answer and is not sent to the room;
// - on leaving: cardGameLeave(channel) once the channel's room is 0, then
//   cardGameRoomEmptied() if nobody is left in the room.
#pragma once

namespace velt {

// Installs the step runner in the clock task, the hooks of chat room 9
// and menu kind 49 (the card-game room).
void installCardGame();

// The step runner: runs the due step or the computer's decision. The clock
// task calls it whenever a game is running and a step is due.
void runCardGameStep();

bool cardGameRunning();

void cardGameCommand(int channel, const char* line);
bool cardGameTakeAnswer(int channel, const char* line);
bool cardGameAwaits(int channel);
void cardGameShowQuestion();
void cardGameLeave(int channel);
void cardGameRoomEmptied();

}  // namespace velt
