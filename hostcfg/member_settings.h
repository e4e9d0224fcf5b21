// "会員データの設定": adding, changing and deleting members in the member
// array, and compacting the member data file. Records reach USERID.DAT
// through the save dialog or through compaction, and so do a new member's
// zero data record and the removal of the mail a former holder of the
// number left; the compaction writes USER.DAT at once.
#pragma once

#include "hostcfg/config_data.h"
#include "hostcfg/screen.h"
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/member_records.h"

namespace velt::hostcfg {

// The member menu, until item 0 or ESC.
void memberSettings(Screen& screen, ConfigData& data);

// "　会員データ" on a copy of a record. True when the operator registered
// it ("登録", only with an ID and a log name, and an ID that idTaken does
// not report as another member's); record then holds the copy.
bool memberScreen(Screen& screen, MemberRecord& record,
                  const std::function<bool(std::string_view id)>& idTaken = {});

// Registers a new member through the member screen: the lowest free member
// number (noted in givenNumbers for the next write of USERID.DAT), stop
// lines 20. False when nothing was added.
bool newMember(Screen& screen, ConfigData& data);

// Removes member index from the array (keeping the order of the rest) and
// frees its number; USER.DAT is not touched.
void deleteMember(ConfigData& data, int index);

// Compacts USER.DAT and saves USERID.DAT (which clears the given numbers).
// Returns the paths of the files that could not be written (empty when
// both were).
std::vector<std::string> compactMembers(ConfigData& data);

}  // namespace velt::hostcfg
