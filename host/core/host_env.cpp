#include "host/core/host_env.h"

namespace velt {

EnvConfig env;
std::string envFilePath;

std::vector<MenuEntry> menuSlots;
std::array<BoardEntry, kBoardCount> boardList{};
MemberList memberList;
VeltLog veltLog;
// idleMember is defined with bindIdleMember in idle_member.cpp.

}  // namespace velt
