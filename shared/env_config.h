// VELT.CFG, the environment file: one 512-byte image with the directory
// prefixes of every other file, the per-line settings, the modem commands,
// the answer timer and the table sizes. hostcfg creates and edits it; host
// only reads it at start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace velt {

// Bits of each lineOptions word.
constexpr uint16_t kLineDirectCable = 0x0001;  // no modem; carrier detect ignored
constexpr uint16_t kLineTimer = 0x0002;        // obey answerTimer
constexpr uint16_t kLineChatLimit = 0x0004;    // stored and edited only
constexpr uint16_t kLineManualAnswer = 0x0008; // host answers a ring with "ata\r"

constexpr int kEnvLineSlots = 20;
constexpr int kEnvPathWidth = 40;

struct EnvConfig {
  static constexpr size_t kSize = 512;

  char boardPath[3][kEnvPathWidth] = {};     // 0, 40, 80
  char extPath[kEnvPathWidth] = {};          // 120
  char mailPath[kEnvPathWidth] = {};         // 160
  char dataPath[kEnvPathWidth] = {};         // 200
  char workPath[kEnvPathWidth] = {};         // 240
  char modemCommand[3][kEnvPathWidth] = {};  // 280, 320, 360
  uint8_t lineModemCommand[kEnvLineSlots] = {};  // 400: 0-2 selects modemCommand 1-3
  uint16_t lineOptions[kEnvLineSlots] = {};      // 420
  uint16_t ch1SpeedCode = 0;                     // 460: 75 * 2^code bps
  uint8_t answerTimer[24] = {};                  // 462: bit 0 = no answering that hour
  uint8_t boardType = 0;                         // 486: bit 0 set = PIO-9032B(C)
  uint8_t reserved487[4] = {};
  uint8_t deletedMailHoldMonths = 0;             // 491
  uint8_t mailHoldMonths = 0;                    // 492
  uint8_t reserved493 = 0;
  uint16_t maxMembers = 0;                       // 494
  uint16_t maxMenus = 0;                         // 496
  uint16_t reserved498 = 0;
  uint16_t maxLines = 0;                         // 500
  uint8_t reserved502[10] = {};

  void encode(std::span<uint8_t, kSize> out) const;
  static EnvConfig decode(std::span<const uint8_t, kSize> in);

  // Full path of a shared data file: dataPath followed directly by name.
  std::string dataFile(const std::string& name) const;
  // The board directory a board's pathNumber selects (0-2 for boardPath
  // 1-3). A number out of range, as a damaged board list may hold, selects
  // boardPath 1.
  std::string boardDirectory(uint16_t pathNumber) const;
};

// The image hostcfg starts from when no environment file exists.
EnvConfig defaultEnvConfig();

// A directory prefix followed directly by a file name ("%s%s"): no separator
// is added, so a prefix must carry its own trailing "\" (or "/").
std::string buildPath(const std::string& prefix, const std::string& name);

// Names of the shared data files under dataPath.
inline constexpr const char* kEnvFileName = "VELT.CFG";
inline constexpr const char* kUserIdFile = "USERID.DAT";
inline constexpr const char* kUserFile = "USER.DAT";
inline constexpr const char* kMenuFile = "MENU.DAT";
inline constexpr const char* kBoardListFile = "BBSLIST.DAT";
inline constexpr const char* kRightsFile = "USERLV.DAT";
inline constexpr const char* kSignupConfigFile = "SIGNUP.CFG";
inline constexpr const char* kSignupDataFile = "SIGNUP.DAT";
inline constexpr const char* kAccessLogFile = "ACCESS.DAT";
inline constexpr const char* kVeltLogFile = "VELTLOG.DAT";

// Reads the image from path: up to 512 bytes from offset 0; a shorter file
// leaves the rest zero, a longer one is read only as far as 512 bytes.
// Returns the bytes read, or -1 (image untouched) when the file cannot be
// opened.
int readEnvConfig(const std::string& path, EnvConfig& out);

// Writes all 512 bytes to path through the crash-safe rewrite; 0 or -1.
int saveEnvConfig(const std::string& path, const EnvConfig& cfg);

struct EnvLocation {
  bool found = false;  // a file was opened and read
  // The path that was read; when nothing was found, the VELT.CFG beside the
  // program, which is where hostcfg saves a new file.
  std::string path;
};

// Finds and loads the environment file: the argument (when not empty) as a
// full path, then VELT.CFG in the current directory, then VELT.CFG in the
// program's own directory. When none opens, out is all zero.
EnvLocation loadEnvConfig(EnvConfig& out, const std::string& argument, const std::string& programPath);

// The program's directory: programPath up to and including its last "/" or
// "\"; empty when it has none.
std::string programDirectory(const std::string& programPath);

// The path of the running program: the link /proc/self/exe when it can be
// read, otherwise argv0 as given.
std::string runningProgramPath(const char* argv0);

}  // namespace velt
