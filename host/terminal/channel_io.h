// Everything a caller sees and types, on the running task's own channel
// unless a channel is named. The only way a feature talks to a caller. The
// byte-level part (host/core/byte_io.h) lives with the kernel, because the
// line tasks and the console loop need it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/core/byte_io.h"

namespace velt {

// Attribute words for setAttribute/colour/colourLine/colourPrompt.
constexpr uint16_t kAttrNone = 0;
constexpr uint16_t kAttrRed = 1;
constexpr uint16_t kAttrGreen = 2;
constexpr uint16_t kAttrYellow = 4;
constexpr uint16_t kAttrBlue = 8;
constexpr uint16_t kAttrMagenta = 16;
constexpr uint16_t kAttrCyan = 32;
constexpr uint16_t kAttrReverse = 0x0100;
constexpr uint16_t kAttrBlink = 0x0200;
constexpr uint16_t kAttrKeep = 0x8000;  // colourPrompt: leave the colour on

// Colour markers inside text sent to another channel (sendMarked). Marker 3
// is cyan and 4 yellow, unlike the attribute word's order.
constexpr uint8_t kMarkerRed = 0x01;
constexpr uint8_t kMarkerGreen = 0x02;
constexpr uint8_t kMarkerCyan = 0x03;
constexpr uint8_t kMarkerYellow = 0x04;
constexpr uint8_t kMarkerMagenta = 0x05;
constexpr uint8_t kMarkerNormal = 0x06;
constexpr uint8_t kMarkerBell = 0x07;  // not a marker: always passed on

// ---- any channel, never waiting ----
void sendMarked(int channel, const char* text);

// ---- colour ----
// The escape sequence of an attribute word, e.g. "\x1b[7;33m".
std::string attributeSequence(uint16_t attribute);
void setAttribute(uint16_t attribute);
void colour(uint16_t attribute);
void colourLine(const char* text, uint16_t attribute);
void colourPrompt(const char* text, uint16_t attribute);

// ---- paged output ----
void pagedByte(uint8_t byte);
void pagedString(const char* text);
void pagedBlock(const uint8_t* bytes, size_t count);
void pagedLine(const char* text);
void newLine();
int breakTest();  // -1 after "-BREAK-", else 0
void pagePause();
int breakKeyCheck();

// ---- notices ----
void queueNotice(int channel, const char* text);
void flushNotices();
void clearNotices();

// ---- input ----
// Shift-JIS lead byte: 0x81-0x9F and 0xE0-0xFF.
bool isLeadByte(uint8_t byte);
int getLine(char* buffer, int limit);
int getPassword(char* buffer);
int getEditLine(char* buffer);
void inputField(int width);
int askYesNo();
// readKey for every wait that Return ends (line input, the return wait, the
// ten-key selectors): each line end a terminal sends is one CR, whether CR,
// CR LF, CR NUL (telnet) or a lone LF (nc, Unix tools); the LF or NUL right
// after a CR is the rest of that line end and gives -1 (nothing).
int readLineKey();
// Waits for the next key and reads it with readLineKey; -1 when the call
// ended first.
int awaitLineKey();
int readNumber();
void waitReturn();
void resetLineCount();
// readNumber's reading of a line: the value of the leading digits (at most
// 32767), or -1 when the line does not start with a digit.
int parseNumber(const char* text);

// ---- text files ----
int showText(const char* fileName);
int showNamedText(const char* baseName);
int showFileRange(int handle, uint32_t count);
// The time between two times of day (hour, minute, second), across midnight
// when `to` is earlier: what the $d macro shows.
void timeOnLine(const uint8_t from[3], const uint8_t to[3], uint8_t out[3]);

}  // namespace velt
