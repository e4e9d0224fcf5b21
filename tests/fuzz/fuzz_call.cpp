// A whole call on a board whose data files are as the input has them (the
// member files, the rights table, the menu tree, the board list, the texts
// and a board): the greeting, the login, the menu steps and every feature
// they lead to, driven by a caller who types in bursts with pauses, until
// the caller logs out or the line drops.
#include "host/app/features.h"
#include "host/app/startup.h"
#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/menus/run_call.h"
#include "tests/fuzz/rig.h"

using namespace velt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  fuzz::ChannelRig rig;
  for (const char* name : {kUserIdFile, kUserFile, kRightsFile, kMenuFile, kBoardListFile, "WELCOME.TXT",
                           "LOGIN.TXT", "LOGOUT.TXT", "bbs1/NEWS.IDX", "bbs1/NEWS.BBS"}) {
    std::string bytes = in.part();
    if (!bytes.empty()) fuzz::writeScratch(name, bytes);
  }
  loadHostTables();
  installFeatures();
  ChannelContext& ch = channels[1];
  ch.member = nullptr;
  ch.statusFlags = kStatusOnLine;

  rig.runTyping(in, [] { runCall(); });
  memberList = MemberList(0);
  return 0;
}
