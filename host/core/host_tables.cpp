/*
 * Defines tables that host_env.h declares; menuSlots starts without elements, boardList at full
 * length.
 */
#include "host/core/host_tables.h"

namespace velt {

VeltLog veltLog;
MemberList memberList;
std::vector<MenuEntry> menuSlots;
std::array<BoardEntry, kBoardCount> boardList{};

}  // namespace velt
