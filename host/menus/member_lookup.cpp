/*
 * Finds members by ID in the shared member list, and runs the prompt that lets a caller view the
 * ID list before typing one.
 */
#include "host/menus/member_lookup.h"

#include "host/core/host_env.h"
#include "host/menus/menu_dispatch.h"
#include "host/terminal/channel_io.h"

namespace velt {

MemberRecord* findMember(const char* id) {
  if (id == nullptr || id[0] == 0) return nullptr;
  return memberList.findMember(id);
}

MemberRecord* askMemberId(char* buffer) {
  buffer[0] = 0;
  colourPrompt("ＩＤの一覧を見ますか？(Yes/[No]):", kAttrCyan);
  if (askYesNo() == 0) {
    // Without a registered handler the list is skipped and the ID is asked for directly.
    if (KindHandler showIdList = kindHandler(kKindIdList)) showIdList(MenuEntry{});
  }
  colourPrompt("User_ID :", kAttrCyan);
  inputField(8);
  getLine(buffer, 8);
  return findMember(buffer);
}

}  // namespace velt
