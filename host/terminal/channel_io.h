// Everything a caller sees and types, on the running task's own channel
// unless a channel is named. The only way a feature talks to a caller.
#pragma once

#include <cstddef>
#include <cstdint>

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

// ---- own-channel output (unpaged) ----
void putByte(uint8_t byte);
void putRaw(uint8_t byte);
void putRawBlock(const uint8_t* bytes, size_t count);
void putString(const char* text);
void putBlock(const uint8_t* bytes, size_t count);

// ---- any channel, never waiting ----
void sendByte(int channel, uint8_t byte);
void sendString(int channel, const char* text);
void sendBlock(int channel, const uint8_t* bytes, size_t count);
void sendMarked(int channel, const char* text);

// ---- console ----
void consolePutByte(uint8_t byte);
void consolePutString(const char* text);
void logStart(int handle);
void logStop();

// ---- colour ----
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
int keyReady();
int readKey();
int peekKey();
int outputRoom();
int getLine(char* buffer, int limit);
int getPassword(char* buffer);
int getEditLine(char* buffer);
void inputField(int width);
int askYesNo();
int readNumber();
void waitReturn();
void resetLineCount();

// ---- text files ----
int showText(const char* fileName);
int showNamedText(const char* baseName);
int showFileRange(int handle, uint32_t count);

}  // namespace velt
