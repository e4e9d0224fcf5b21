// The host's member list: the members of USERID.DAT held in memory as a
// doubly linked list of nodes over preallocated 64-byte blocks, with a free
// list of spare nodes and one slot-in-use byte per member number below the
// capacity. List order is the order of USERID.DAT: a member who logs out is
// moved to the front, one who signs up is appended at the end.
//
// Locks: nothing here takes a kernel lock (hostcfg has no kernel). In the
// host every caller that changes the list or the slot bytes, or saves the
// file, holds memberListLock; writers of USER.DAT hold fileLock. The list
// is consistent at every point where a task could be switched: the link
// operations make no dos:: call, and loadMembers links a record only after
// the read that fetched it has returned. findMember takes no lock and so
// never sees a half-linked node.
//
// Blocks never move: a MemberRecord* handed out stays valid for the whole
// run (the channels keep them as their member reference).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/member_records.h"

namespace velt {

constexpr uint16_t kHostMemberLimit = 250;

// The list capacity for the environment's maxMembers: 0 or above 250 count
// as 250.
uint16_t hostMemberCapacity(uint16_t maxMembers);

class MemberList {
 public:
  explicit MemberList(uint16_t maxMembers = 0);
  MemberList(const MemberList&) = delete;
  MemberList& operator=(const MemberList&) = delete;
  MemberList(MemberList&&) = default;
  MemberList& operator=(MemberList&&) = default;

  uint16_t capacity() const { return static_cast<uint16_t>(blocks_.size()); }
  size_t count() const { return count_; }

  // Takes a node from the free list, appends it, zeroes its block and
  // returns it; nullptr when no node is free.
  MemberRecord* newMember();
  // Unlinks the block's node, frees its slot (unless another member still
  // carries the same number), zeroes the block and puts the node at the
  // front of the free list. A block that is not in the list is ignored.
  void removeMember(MemberRecord* block);
  // A record that a form is still filling in (a signup under way, a new
  // member on the maintenance screen) stands in the list, so that its ID
  // and number are taken, but it is no member yet: saveMembers leaves it
  // out, so a stop in the middle of the form leaves no half-made member in
  // USERID.DAT. newMember gives a finished record; the form marks it
  // unfinished at once and finished when it registers the member.
  void setUnfinished(const MemberRecord* block, bool value);
  bool unfinished(const MemberRecord* block) const;
  // Moves the block's node to the front of the list (at logout).
  void moveToFront(MemberRecord* block);
  // The first member in list order whose id matches without regard to
  // ASCII letter case; nullptr when none does.
  MemberRecord* findMember(std::string_view id);

  // Walking the list from the front: front(), then next(block) until nullptr.
  MemberRecord* front();
  MemberRecord* next(const MemberRecord* block);
  const MemberRecord* front() const;
  const MemberRecord* next(const MemberRecord* block) const;

  // Slot-in-use bytes, one per member number below the capacity; numbers
  // at or above it are never in use here.
  bool slotInUse(uint16_t memberNo) const;
  void markSlot(uint16_t memberNo);
  void freeSlot(uint16_t memberNo);
  // The lowest free slot, now marked in use; -1 when all are taken. The
  // caller writes the slot's zero PersonalRecord (writeMemberData).
  int allocateSlot();

  // Empties the list and loads USERID.DAT from path in file order. Records
  // beyond the capacity are kept aside unchanged and in order, and
  // saveMembers writes them back after the list, so a host with a smaller
  // table never loses members. Every member number below the capacity that
  // any record of the file uses is marked in use. Returns the number of
  // records read, or -1 when the file cannot be opened (the list is then
  // empty). Called at start, before any block is handed out.
  int loadMembers(const std::string& path);

  // Writes the list from the front, then the records kept aside, through
  // the crash-safe rewrite: a failure leaves the old file as it was.
  // Returns 0 or -1.
  int saveMembers(const std::string& path) const;

  // The records of the file that did not fit, in file order.
  const std::vector<std::array<uint8_t, MemberRecord::kSize>>& keptRecords() const { return kept_; }

 private:
  static constexpr int16_t kNone = -1;
  struct Node {
    int16_t prev = kNone;
    int16_t next = kNone;
    bool linked = false;  // in the member list (not on the free list)
    bool unfinished = false;  // see setUnfinished
  };

  int nodeOf(const MemberRecord* block) const;
  // True when a member in the list or a record kept aside uses memberNo.
  bool numberUsedElsewhere(uint16_t memberNo) const;
  void reset();
  void unlink(int16_t n);
  void linkLast(int16_t n);
  void linkFront(int16_t n);

  std::vector<MemberRecord> blocks_;
  std::vector<Node> nodes_;
  std::vector<uint8_t> slotInUse_;
  std::vector<std::array<uint8_t, MemberRecord::kSize>> kept_;
  int16_t head_ = kNone;
  int16_t last_ = kNone;
  int16_t free_ = kNone;
  size_t count_ = 0;
};

// The most records a member file is read for: member numbers are 16-bit, so
// no member file goes past this.
constexpr size_t kMemberFileRecordLimit = 0xFFFF;

}  // namespace velt
