/*
 * Reads the board's files straight from disk and holds them against what the callers saw
 * acknowledged, noting each problem as a line of text instead of stopping at the first. The
 * fixed-size tables are checked first, then the board, then the mailboxes; the member table has to
 * come before the mailboxes because its numbers give their file names. The files are read one
 * after another without a lock, so no caller should be posting or mailing meanwhile.
 */
#include "tests/stress/store_check.h"

#include <cstdio>
#include <map>
#include <set>
#include <span>

#include "shared/fixed_string.h"
#include "shared/member_records.h"
#include "shared/message_record.h"
#include "tests/integration/host_process.h"

namespace velt::stress {

namespace {

// An index and its data file held in memory together, since a record's offsets mean nothing
// without the data they point into.
struct Store {
  std::vector<MessageRecord> records;
  std::string data;
};

// The number is padded to at least four digits: member 7 gives MAIL/MAIL0007, to which the callers
// add the extension.
std::string mailBase(uint16_t member) {
  char name[32];
  std::snprintf(name, sizeof name, "MAIL/MAIL%04u", member);
  return name;
}

class Checker {
 public:
  Checker(const std::string& dir, StoreReport& report) : dir_(dir), report_(report) {}

  void problem(const std::string& what) { report_.problems.push_back(what); }

  // A table of fixed-size records: a whole number of them.
  std::string table(const std::string& name, size_t recordSize, bool mustExist) {
    std::string path = dir_ + "/" + name;
    if (!itest::fileExists(path)) {
      if (mustExist) problem(name + " is missing");
      return {};
    }
    // An empty file passes as zero records. With records of 64 bytes, 130 bytes leave a remainder
    // of 2 and are reported, yet the bytes are still returned so that the whole records can be
    // checked.
    std::string bytes = itest::readFile(path);
    if (bytes.size() % recordSize != 0)
      problem(name + " is " + std::to_string(bytes.size()) + " bytes, not whole records of " +
              std::to_string(recordSize));
    return bytes;
  }

  std::vector<MessageRecord> records(const std::string& name) {
    // A missing index is no problem here and yields no records; a loss shows later, when an
    // acknowledged title is not found.
    std::string bytes = table(name, MessageRecord::kSize, false);
    std::vector<MessageRecord> out;
    // The bound leaves out a cut-off last record, which table() has already reported, so decode
    // never reads past the end.
    for (size_t at = 0; at + MessageRecord::kSize <= bytes.size(); at += MessageRecord::kSize) {
      auto raw = reinterpret_cast<const uint8_t*>(bytes.data() + at);
      out.push_back(MessageRecord::decode(std::span<const uint8_t, MessageRecord::kSize>(raw, MessageRecord::kSize)));
    }
    return out;
  }

  // An index and its data file: every record's text and attachment lie
  // within the data file.
  Store store(const std::string& base) {
    Store s;
    s.records = records(base + ".IDX");
    if (itest::fileExists(dir_ + "/" + base + ".BBS")) s.data = itest::readFile(dir_ + "/" + base + ".BBS");
    for (size_t k = 0; k < s.records.size(); ++k) {
      const MessageRecord& r = s.records[k];
      // Summed in 64 bits so that large figures in a damaged record cannot wrap round to a small
      // end. Offset 100, text 20 and an attachment of 30 end at 150, which fits a data file of 150
      // bytes but not one of 149.
      uint64_t end = uint64_t(r.textOffset) + r.textLength + ((r.flags & kMessageHasFile) ? r.fileLength : 0);
      if (end > s.data.size())
        problem(base + " message " + std::to_string(k + 1) + " runs to byte " + std::to_string(end) +
                " of a data file of " + std::to_string(s.data.size()));
    }
    return s;
  }

  static std::string textOf(const Store& s, const MessageRecord& r) {
    // Out-of-range text comes back empty, as substr would throw for an offset past the end;
    // store() has already reported the record.
    if (uint64_t(r.textOffset) + r.textLength > s.data.size()) return {};
    return s.data.substr(r.textOffset, r.textLength);
  }

  std::map<std::string, uint16_t> members() {
    std::string bytes = table("DATA/USERID.DAT", MemberRecord::kSize, true);
    std::map<std::string, uint16_t> out;
    for (size_t at = 0; at + MemberRecord::kSize <= bytes.size(); at += MemberRecord::kSize) {
      auto raw = reinterpret_cast<const uint8_t*>(bytes.data() + at);
      MemberRecord m = MemberRecord::decode(std::span<const uint8_t, MemberRecord::kSize>(raw, MemberRecord::kSize));
      // Should an id occur twice, the later record's number wins.
      out[fixedString(m.id)] = m.memberNo;
    }
    return out;
  }

 private:
  std::string dir_;
  // Held by reference, so the report must outlive the checker.
  StoreReport& report_;
};

}  // namespace

StoreReport checkStore(const std::string& dir, const Acknowledged& acknowledged) {
  StoreReport report;
  Checker check(dir, report);
  // The returned bytes are dropped: these calls serve only for their checks of presence and size.
  check.table("VELT.CFG", 512, true);
  check.table("DATA/VELTLOG.DAT", 256, true);
  check.table("DATA/USER.DAT", PersonalRecord::kSize, true);
  check.table("DATA/ACCESS.DAT", 64, false);
  std::map<std::string, uint16_t> members = check.members();
  for (const Member& m : kCallers)
    if (!members.count(m.id)) check.problem(std::string("member ") + m.id + " is gone from USERID.DAT");

  // The board: every acknowledged post with its text.
  Store board = check.store("BBS/FREE");
  report.boardMessages = board.records.size();
  std::map<std::string, std::string> posted;
  // Keyed by title, which works because the callers put a running number in each one.
  for (const MessageRecord& r : board.records) posted[fixedString(r.title)] = Checker::textOf(board, r);
  // Checked in this direction only: a post on the board that nobody saw acknowledged is no
  // problem, since the host may have been killed between writing it and saying so.
  for (const Acknowledged::Post& p : acknowledged.posts()) {
    auto it = posted.find(p.title);
    if (it == posted.end()) check.problem("acknowledged post lost: " + p.title);
    else if (it->second != p.text) check.problem("post " + p.title + " has the wrong text");
  }

  // The mailboxes and sent lists of the callers, and their links.
  std::map<uint16_t, Store> inbox;
  std::map<uint16_t, std::vector<MessageRecord>> sent;
  // All mailboxes are loaded before any link is followed, because a sent record may point into the
  // inbox of any member.
  for (const auto& [id, number] : members) {
    inbox[number] = check.store(mailBase(number));
    sent[number] = check.records(mailBase(number) + ".MIL");
    report.inboxMessages += inbox[number].records.size();
    report.sentRecords += sent[number].size();
  }
  // Every sent record names an inbox copy that names it back. (An inbox copy
  // may name a sent record that was never written: a delivery writes the
  // inbox first, and the host checks a partner's link back before it
  // changes the partner.)
  for (const auto& [number, records] : sent) {
    for (size_t k = 0; k < records.size(); ++k) {
      const MessageRecord& s = records[k];
      // Links count records from 1, and 0 stands for no link. This also keeps the subtraction of 1
      // below from wrapping.
      if (s.linkRecord == 0) continue;
      std::string where = mailBase(number) + ".MIL record " + std::to_string(k + 1);
      auto box = inbox.find(s.linkMember);
      if (box == inbox.end() || s.linkRecord > box->second.records.size()) {
        check.problem(where + " names an inbox mail that does not exist");
        continue;
      }
      const MessageRecord& r = box->second.records[s.linkRecord - 1];
      // The link back must name this very record: for k = 4 the inbox mail has to carry this
      // member's number and record 5.
      if (fixedString(r.title) != fixedString(s.title) || r.linkMember != number || r.linkRecord != k + 1)
        check.problem(where + " and its inbox mail do not match");
    }
  }
  for (const Acknowledged::Mail& m : acknowledged.mails()) {
    auto to = members.find(m.to);
    bool found = false;
    if (to != members.end()) {
      const Store& box = inbox[to->second];
      for (const MessageRecord& r : box.records)
        if (fixedString(r.title) == m.title) found = Checker::textOf(box, r) == m.text;
    }
    if (!found) check.problem("acknowledged mail lost or damaged: " + m.title);
  }
  return report;
}

}  // namespace velt::stress
