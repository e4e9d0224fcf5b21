// Mailboxes as a member meets them: the own inbox (index and data file,
// attachments included), the own sent list and a partner's inbox that its
// records point into, as they stand on the disk; the login check, then the
// mailbox reader and the sent list driven by the caller's keys.
#include <cstring>

#include "host/boards/mail.h"
#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "shared/mail_files.h"
#include "tests/fuzz/rig.h"

using namespace velt;

namespace {

// The part goes into the file; an empty part means the file is absent.
void place(fuzz::InputParts& in, const std::string& path) {
  std::string bytes = in.part();
  if (bytes.empty()) return;
  if (path.rfind(fuzz::scratchDir(), 0) != 0) fuzz::fail("mail file outside the scratch directory");
  fuzz::writeScratch(path.substr(fuzz::scratchDir().size()), bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  fuzz::ChannelRig rig;
  memberList = MemberList(8);
  uint16_t number = 0;
  for (const char* id : {"TARO", "HANAKO"}) {
    MemberRecord* m = memberList.newMember();
    std::strcpy(m->id, id);
    std::strcpy(m->logName, id);
    m->memberNo = ++number;
  }
  channels[1].member = memberList.findMember("TARO");
  channels[1].logName = channels[1].member->logName;
  channels[1].statusFlags = kStatusOnLine | kStatusLoggedIn;
  installMail();

  for (uint16_t member : {uint16_t(1), uint16_t(2)}) {
    std::string base = mailFileBase(env, member);
    place(in, base + ".IDX");
    place(in, base + ".BBS");
    place(in, base + ".MIL");
  }
  std::string keys = in.rest();
  rig.run(keys, [] {
    checkMail();
    readMail();
    sentMailList();
  });
  memberList = MemberList(0);
  return 0;
}
