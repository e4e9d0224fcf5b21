// What the card game shows: cards, hands and questions, and the three ways
// its texts travel (to the room, to one player, unchanged room lines). Every
// text carries colour markers, translated for each receiver.
#pragma once

#include <cstdint>
#include <string>

namespace velt {

// printf-style formatting into a string.
std::string cardTextf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A card as the colour marker and "[letter:value]", e.g. "\x01[R:  5 ]".
std::string cardText(uint8_t card);
// "カード:" with the card, the colour reset and a line end.
std::string cardLine(uint8_t card);

// "\r\x05[System]\x06 " and the text to every channel in the game room.
void gameNotice(const std::string& text);
// The same form to one channel, only if it is a human's.
void gameNoticeTo(int channel, const std::string& text);
// The same form to the channel whose answer is awaited, if a human's.
void gamePrivate(const std::string& text);
// The text unchanged to every channel in the game room.
void gameRoomLine(const std::string& text);
// A bell to one channel.
void gameBell(int channel);

// Seat k's hand with the card to match, to the given channel.
void showHand(int seat, int channel);
// The question of the current step, privately to the asked human.
void showQuestion();

}  // namespace velt
