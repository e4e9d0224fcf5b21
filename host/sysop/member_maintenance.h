// Member maintenance (menu kind 100): the operator looks a member up by ID
// or creates one with a chosen ID, and changes its ID, password, log name,
// level and class, clears the password or deletes it. The changes are made
// on the live record of the member list and reach USERID.DAT with its next
// save. The command checks the sysop right itself, whatever the menu
// entry's accessMask admits.
#pragma once

#include <cstdint>
#include <string>

#include "shared/member_records.h"
#include "shared/menu_entry.h"

namespace velt {

// Kind 100. entry is the menu entry the command was chosen from (its name
// heads the screen). 0, or -1 when the member was deleted.
int memberMaintenance(const MenuEntry& entry);

// Asks for a new value of a text field of width bytes (typing at most
// limit): a non-empty answer replaces it, an empty one leaves it.
void editMemberField(char* field, size_t width, int limit, const char* name);

// The class name of a rights word (extension bits left out) and its four
// extension marks ("xxxx", "o" where EX1-EX4 is set).
const char* className(uint16_t rights);
std::string extensionMarks(uint16_t rights);

// The class choice: 1-5 set a preset, 6-9 toggle EX1-EX4.
void chooseClass(MemberRecord& member);

// True when the member is logged in on any open channel.
bool loggedInAnywhere(const MemberRecord* member);

// Why the member cannot be deleted from this line now: the refusal text
// when it is logged in somewhere or open in another line's signup or
// maintenance screen; nullptr when it may go.
const char* deleteRefusal(const MemberRecord* member);

// Marks the record as open on this line's form for the guard's lifetime.
class OpenRecordGuard {
 public:
  explicit OpenRecordGuard(const MemberRecord* record);
  ~OpenRecordGuard();
  OpenRecordGuard(const OpenRecordGuard&) = delete;
  OpenRecordGuard& operator=(const OpenRecordGuard&) = delete;

 private:
  const MemberRecord* before_;
};

// Registers kind 100 with the menu engine.
void installMemberMaintenance();

}  // namespace velt
