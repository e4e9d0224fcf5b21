// VELT.CFG: the image as read, the paths built from it and the table sizes
// it sets, and a save that gives back the same bytes.
#include <array>
#include <cstring>

#include "shared/env_config.h"
#include "shared/member_list.h"
#include "shared/menu_entry.h"
#include "tests/fuzz/rig.h"

using namespace velt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz::writeScratch("VELT.CFG", {reinterpret_cast<const char*>(data), size});
  EnvConfig cfg;
  int read = readEnvConfig(path, cfg);
  // Input longer than the record counts as kSize and shorter input as its own length, so an empty
  // file must give 0 and not -1.
  if (read != static_cast<int>(std::min<size_t>(size, EnvConfig::kSize))) fuzz::fail("wrong read count");
  // The directory part may take up to kEnvPathWidth characters, with the file name on top.
  if (cfg.dataFile(kUserFile).size() > kEnvPathWidth + std::strlen(kUserFile)) fuzz::fail("data path too long");
  for (uint16_t p = 0; p < 8; ++p)
    if (cfg.boardDirectory(p).size() > kEnvPathWidth) fuzz::fail("board path too long");
  if (hostMenuSlots(cfg.maxMenus) == 0) fuzz::fail("no menu slots");
  if (hostMemberCapacity(cfg.maxMembers) > kHostMemberLimit) fuzz::fail("member table too large");

  // This image is the reference for both checks below; the raw input will not do, as it may be
  // shorter or longer than a record.
  std::array<uint8_t, EnvConfig::kSize> image{};
  cfg.encode(image);
  std::array<uint8_t, EnvConfig::kSize> again{};
  EnvConfig::decode(image).encode(again);
  if (image != again) fuzz::fail("decode and encode disagree");
  // The save replaces the input file, so the read that follows sees only what was saved.
  if (saveEnvConfig(path, cfg) != 0) fuzz::fail("save failed");
  EnvConfig saved;
  readEnvConfig(path, saved);
  std::array<uint8_t, EnvConfig::kSize> savedImage{};
  saved.encode(savedImage);
  if (savedImage != image) fuzz::fail("saved file differs");
  return 0;
}
