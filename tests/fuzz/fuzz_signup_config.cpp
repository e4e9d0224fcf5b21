// SIGNUP.CFG: the questionnaire as loaded and sized, then online signup
// run over it by a guest typing the keys of the input.
#include <cstring>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/sysop/signup.h"
#include "shared/signup_records.h"
#include "tests/fuzz/rig.h"

using namespace velt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  fuzz::ChannelRig rig;
  std::string config = in.part();
  std::string keys = in.rest();
  std::string path = fuzz::writeScratch("SIGNUP.CFG", config);

  std::array<SignupItem, kMaxSignupItems> items;
  loadSignupItems(path, items);
  if (countSignupItems(items) > kMaxSignupItems) fuzz::fail("more items than slots");
  for (size_t edited = 0; edited < items.size(); ++edited) {
    int limit = signupSizeLimit(items, edited);
    if (limit < 0 || limit > 255) fuzz::fail("size offer out of range");
  }

  // A board with room for a few more members and an operator to notify.
  memberList = MemberList(8);
  for (const char* id : {"SYSOP", "00000041"}) {
    MemberRecord* m = memberList.newMember();
    std::strcpy(m->id, id);
    m->memberNo = static_cast<uint16_t>(memberList.allocateSlot());
  }
  fuzz::writeScratch("USER.DAT", std::string(8 * 256, '\0'));
  veltLog = VeltLog{};
  veltLog.idCounter = 41;
  std::strcpy(rig.member.id, "GUEST");
  rig.member.rights = kClassGuest;
  channels[1].statusFlags = kStatusLoggedIn;
  idCounterLock = {};

  rig.run(keys, [] { signup(); });
  memberList = MemberList(0);
  return 0;
}
