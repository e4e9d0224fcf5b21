/*
 * Converts the environment record to and from its 512-byte image and finds the file to load it
 * from. loadEnvConfig tries up to three places through readEnvConfig and stops at the first file
 * that opens; full paths are then built by joining the loaded prefixes to file names. Prefix
 * fields go through fixedString because a file may fill all 40 bytes without a terminator.
 */
#include "shared/env_config.h"

#include <unistd.h>

#include <array>
#include <climits>

#include "platform/dos_file.h"
#include "shared/byte_order.h"
#include "shared/fixed_string.h"
#include "shared/safe_rewrite.h"

namespace velt {

using namespace bytes;

void EnvConfig::encode(std::span<uint8_t, kSize> out) const {
  uint8_t* p = out.data();
  // Three 40-byte paths at 0, 40 and 80. The fields together fill all 512 bytes, so an offset
  // changed here has to change in decode as well.
  for (int i = 0; i < 3; ++i) putBytes(p + 40 * i, boardPath[i]);
  putBytes(p + 120, extPath);
  putBytes(p + 160, mailPath);
  putBytes(p + 200, dataPath);
  putBytes(p + 240, workPath);
  for (int i = 0; i < 3; ++i) putBytes(p + 280 + 40 * i, modemCommand[i]);
  putBytes(p + 400, lineModemCommand);
  putWords(p + 420, lineOptions);
  putU16(p + 460, ch1SpeedCode);
  putBytes(p + 462, answerTimer);
  p[486] = boardType;
  putBytes(p + 487, reserved487);
  p[491] = deletedMailHoldMonths;
  p[492] = mailHoldMonths;
  p[493] = reserved493;
  putU16(p + 494, maxMembers);
  putU16(p + 496, maxMenus);
  putU16(p + 498, reserved498);
  putU16(p + 500, maxLines);
  putBytes(p + 502, reserved502);
}

EnvConfig EnvConfig::decode(std::span<const uint8_t, kSize> in) {
  const uint8_t* p = in.data();
  EnvConfig c;
  for (int i = 0; i < 3; ++i) getBytes(c.boardPath[i], p + 40 * i);
  getBytes(c.extPath, p + 120);
  getBytes(c.mailPath, p + 160);
  getBytes(c.dataPath, p + 200);
  getBytes(c.workPath, p + 240);
  for (int i = 0; i < 3; ++i) getBytes(c.modemCommand[i], p + 280 + 40 * i);
  getBytes(c.lineModemCommand, p + 400);
  getWords(c.lineOptions, p + 420);
  c.ch1SpeedCode = getU16(p + 460);
  getBytes(c.answerTimer, p + 462);
  c.boardType = p[486];
  getBytes(c.reserved487, p + 487);
  c.deletedMailHoldMonths = p[491];
  c.mailHoldMonths = p[492];
  c.reserved493 = p[493];
  c.maxMembers = getU16(p + 494);
  c.maxMenus = getU16(p + 496);
  c.reserved498 = getU16(p + 498);
  c.maxLines = getU16(p + 500);
  getBytes(c.reserved502, p + 502);
  return c;
}

std::string buildPath(const std::string& prefix, const std::string& name) { return prefix + name; }

std::string EnvConfig::dataFile(const std::string& name) const {
  return buildPath(fixedString(dataPath), name);
}

std::string EnvConfig::boardDirectory(uint16_t pathNumber) const {
  return fixedString(boardPath[pathNumber < 3 ? pathNumber : 0]);
}

EnvConfig defaultEnvConfig() {
  EnvConfig c;
  // Code 7 means 75 * 2^7 = 9600 bps.
  c.ch1SpeedCode = 7;
  c.maxMembers = 1000;
  c.maxMenus = 120;
  c.reserved498 = 60;
  return c;
}

int readEnvConfig(const std::string& path, EnvConfig& out) {
  int h = dos::open(path, dos::OpenMode::ReadOnly);
  if (h < 0) return -1;
  std::array<uint8_t, EnvConfig::kSize> image{};
  int32_t n = dos::read(h, image.data(), EnvConfig::kSize);
  dos::close(h);
  // A failed read counts as 0 bytes, so out still becomes the decoded zero image and loadEnvConfig
  // takes the file as found; only a failed open gives -1.
  if (n < 0) n = 0;
  out = EnvConfig::decode(image);
  return n;
}

int saveEnvConfig(const std::string& path, const EnvConfig& cfg) {
  std::array<uint8_t, EnvConfig::kSize> image{};
  cfg.encode(image);
  return rewriteFile(path, image);
}

std::string programDirectory(const std::string& programPath) {
  size_t cut = programPath.find_last_of("/\\");
  // cut + 1 keeps the separator, which the later join does not add: "/opt/velt/host" gives
  // "/opt/velt/", while a bare "host" gives an empty string, meaning the current directory.
  return cut == std::string::npos ? std::string() : programPath.substr(0, cut + 1);
}

std::string runningProgramPath(const char* argv0) {
  char buf[PATH_MAX];
  // readlink adds no terminator, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) return std::string(buf, static_cast<size_t>(n));
  return argv0 ? std::string(argv0) : std::string();
}

EnvLocation loadEnvConfig(EnvConfig& out, const std::string& argument, const std::string& programPath) {
  // readEnvConfig leaves out untouched when a file does not open, so this reset is what makes the
  // result all zero if every attempt fails.
  out = EnvConfig{};
  EnvLocation where;
  if (!argument.empty() && readEnvConfig(argument, out) >= 0) {
    where.found = true;
    where.path = argument;
    return where;
  }
  if (readEnvConfig(kEnvFileName, out) >= 0) {
    where.found = true;
    where.path = kEnvFileName;
    return where;
  }
  where.path = programDirectory(programPath) + kEnvFileName;
  where.found = readEnvConfig(where.path, out) >= 0;
  return where;
}

}  // namespace velt
