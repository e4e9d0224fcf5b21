/*
 * Keeps the members in a fixed pool of blocks, with a parallel node array that links blocks by
 * index: those in use form a doubly linked list from head_ to last_, the rest a free list chained
 * through next alone. loadMembers fills the pool in file order and sets records that do not fit
 * aside in kept_; saveMembers writes the list in its current order, then those. Member numbers are
 * tracked apart from blocks in slotInUse_, so a number says nothing about the block, and newMember
 * leaves choosing one to its caller.
 */
#include "shared/member_list.h"

#include <algorithm>

#include "shared/fixed_string.h"
#include "shared/safe_rewrite.h"
#include "shared/sjis_text.h"
#include "shared/table_file.h"

namespace velt {

// Both 0 and a value above the limit give the full limit.
uint16_t hostMemberCapacity(uint16_t maxMembers) {
  return (maxMembers == 0 || maxMembers > kHostMemberLimit) ? kHostMemberLimit : maxMembers;
}

// The node and flag arrays take their size from blocks_, so it has to be declared before them.
MemberList::MemberList(uint16_t maxMembers)
    : blocks_(hostMemberCapacity(maxMembers)),
      nodes_(blocks_.size()),
      slotInUse_(blocks_.size(), 0) {
  reset();
}

void MemberList::reset() {
  for (MemberRecord& b : blocks_) b = MemberRecord{};
  std::fill(slotInUse_.begin(), slotInUse_.end(), 0);
  kept_.clear();
  // Every node starts on the free list, in order, so loading fills blocks 0, 1, 2 ...
  for (size_t i = 0; i < nodes_.size(); ++i) {
    nodes_[i].prev = kNone;
    nodes_[i].next = (i + 1 < nodes_.size()) ? static_cast<int16_t>(i + 1) : kNone;
    nodes_[i].linked = false;
    nodes_[i].unfinished = false;
  }
  free_ = nodes_.empty() ? kNone : 0;
  head_ = last_ = kNone;
  count_ = 0;
}

// Gives the index of a linked block, and kNone for null, a pointer outside the pool or a freed
// block, so the methods built on it ignore such pointers. A block since reused for another member
// does pass.
int MemberList::nodeOf(const MemberRecord* block) const {
  if (block == nullptr || blocks_.empty()) return kNone;
  const MemberRecord* base = blocks_.data();
  if (block < base || block >= base + blocks_.size()) return kNone;
  int n = static_cast<int>(block - base);
  return nodes_[n].linked ? n : kNone;
}

// At either end there is no neighbour to patch, so head_ or last_ moves instead. The node is left
// on neither list: the caller must relink it or put it on the free list.
void MemberList::unlink(int16_t n) {
  Node& node = nodes_[n];
  if (node.prev != kNone) nodes_[node.prev].next = node.next;
  else head_ = node.next;
  if (node.next != kNone) nodes_[node.next].prev = node.prev;
  else last_ = node.prev;
  node.prev = node.next = kNone;
  node.linked = false;
  --count_;
}

void MemberList::linkLast(int16_t n) {
  Node& node = nodes_[n];
  node.prev = last_;
  node.next = kNone;
  node.linked = true;
  if (last_ != kNone) nodes_[last_].next = n;
  else head_ = n;
  last_ = n;
  ++count_;
}

void MemberList::linkFront(int16_t n) {
  Node& node = nodes_[n];
  node.prev = kNone;
  node.next = head_;
  node.linked = true;
  if (head_ != kNone) nodes_[head_].prev = n;
  else last_ = n;
  head_ = n;
  ++count_;
}

MemberRecord* MemberList::newMember() {
  if (free_ == kNone) return nullptr;
  int16_t n = free_;
  free_ = nodes_[n].next;
  blocks_[n] = MemberRecord{};
  nodes_[n].unfinished = false;
  linkLast(n);
  return &blocks_[n];
}

// Marks a member that is on the list but must not reach the file yet: saveMembers leaves it out.
void MemberList::setUnfinished(const MemberRecord* block, bool value) {
  int n = nodeOf(block);
  if (n != kNone) nodes_[n].unfinished = value;
}

bool MemberList::unfinished(const MemberRecord* block) const {
  int n = nodeOf(block);
  return n != kNone && nodes_[n].unfinished;
}

void MemberList::removeMember(MemberRecord* block) {
  int n = nodeOf(block);
  if (n == kNone) return;
  // Unlinking comes first so that numberUsedElsewhere, which walks the list, does not find this
  // very block and keep the number taken.
  unlink(static_cast<int16_t>(n));
  // A damaged file may give two members one number; the slot stays taken
  // while another member still uses it, so its data is not handed out.
  if (!numberUsedElsewhere(block->memberNo)) freeSlot(block->memberNo);
  // A freed block keeps nothing of the member it held.
  *block = MemberRecord{};
  nodes_[n].next = free_;
  free_ = static_cast<int16_t>(n);
}

bool MemberList::numberUsedElsewhere(uint16_t memberNo) const {
  for (const MemberRecord* m = front(); m != nullptr; m = next(m))
    if (m->memberNo == memberNo) return true;
  for (const auto& raw : kept_)
    if (MemberRecord::decode(raw).memberNo == memberNo) return true;
  return false;
}

// This also changes the file order, since saveMembers writes from the front.
void MemberList::moveToFront(MemberRecord* block) {
  int n = nodeOf(block);
  if (n == kNone || n == head_) return;
  unlink(static_cast<int16_t>(n));
  linkFront(static_cast<int16_t>(n));
}

MemberRecord* MemberList::findMember(std::string_view id) {
  for (MemberRecord* m = front(); m != nullptr; m = next(m))
    if (equalsIgnoreAsciiCase(fixedString(m->id), id)) return m;
  return nullptr;
}

const MemberRecord* MemberList::front() const { return head_ == kNone ? nullptr : &blocks_[head_]; }

// Returns null for a block already removed, so a loop that removes members has to fetch the next
// one first.
const MemberRecord* MemberList::next(const MemberRecord* block) const {
  int n = nodeOf(block);
  if (n == kNone || nodes_[n].next == kNone) return nullptr;
  return &blocks_[nodes_[n].next];
}

MemberRecord* MemberList::front() { return head_ == kNone ? nullptr : &blocks_[head_]; }

MemberRecord* MemberList::next(const MemberRecord* block) {
  return const_cast<MemberRecord*>(static_cast<const MemberList*>(this)->next(block));
}

bool MemberList::slotInUse(uint16_t memberNo) const {
  return memberNo < slotInUse_.size() && slotInUse_[memberNo] != 0;
}

void MemberList::markSlot(uint16_t memberNo) {
  if (memberNo < slotInUse_.size()) slotInUse_[memberNo] = 1;
}

void MemberList::freeSlot(uint16_t memberNo) {
  if (memberNo < slotInUse_.size()) slotInUse_[memberNo] = 0;
}

int MemberList::allocateSlot() {
  for (size_t i = 0; i < slotInUse_.size(); ++i) {
    if (slotInUse_[i] == 0) {
      slotInUse_[i] = 1;
      return static_cast<int>(i);
    }
  }
  return -1;
}

int MemberList::loadMembers(const std::string& path) {
  reset();
  // Each record is linked only after its read has returned, so the list is
  // whole at every task switch the reads make.
  return readTable(path, MemberRecord::kSize, kMemberFileRecordLimit,
                   [&](size_t, std::span<const uint8_t> bytes) {
                     MemberRecord record = MemberRecord::decode(bytes.first<MemberRecord::kSize>());
                     // Marked before a block is sought, so a record that ends up in kept_ also
                     // reserves its number. With a capacity of 100, a file of 130 records links
                     // 100 and keeps 30.
                     markSlot(record.memberNo);
                     if (MemberRecord* block = newMember()) {
                       *block = record;
                       return;
                     }
                     auto& raw = kept_.emplace_back();
                     std::copy(bytes.begin(), bytes.end(), raw.begin());
                   });
}

int MemberList::saveMembers(const std::string& path) const {
  // The image is built before any write, with no task switch in between,
  // so it is one consistent picture of the list.
  std::vector<uint8_t> image;
  image.reserve((count_ + kept_.size()) * MemberRecord::kSize);
  std::array<uint8_t, MemberRecord::kSize> buf{};
  for (const MemberRecord* m = front(); m != nullptr; m = next(m)) {
    if (unfinished(m)) continue;
    m->encode(buf);
    image.insert(image.end(), buf.begin(), buf.end());
  }
  for (const auto& raw : kept_) image.insert(image.end(), raw.begin(), raw.end());
  return rewriteFile(path, image);
}

}  // namespace velt
