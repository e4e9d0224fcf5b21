// Choosing a member by ID: the lookup login uses, and the question that
// mail sending and member maintenance ask.
#pragma once

#include "shared/member_records.h"

namespace velt {

// The first member in list order whose ID equals the text without regard
// to ASCII letter case; nullptr when none does (or the text is empty).
MemberRecord* findMember(const char* id);

// Buffer size askMemberId needs: 8 bytes and the terminator.
constexpr int kMemberIdBuffer = 9;

// Asks "ＩＤの一覧を見ますか？(Yes/[No]):", shows the ID list on yes (the
// handler registered for menu kind 51), then reads up to 8 bytes at
// "User_ID :" into buffer. Returns the member, or nullptr for an empty
// line or an unknown ID.
MemberRecord* askMemberId(char* buffer);

}  // namespace velt
