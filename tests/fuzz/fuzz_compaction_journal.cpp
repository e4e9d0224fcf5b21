// A journal left by a compaction or purge that was cut off, with the staged
// files, the target's own files and a partner's files as they were left:
// the recovery at start-up, then the mail compaction over what it left.
#include <cstring>

#include "host/boards/compaction.h"
#include "host/boards/compaction_journal.h"
#include "host/boards/message_store.h"
#include "host/core/host_env.h"
#include "platform/dos_file.h"
#include "tests/fuzz/rig.h"

using namespace velt;

namespace {

void writeFile(const std::string& path, const std::string& bytes) {
  int h = dos::create(path);
  if (h < 0) fuzz::fail("cannot create a store file");
  dos::write(h, bytes.data(), static_cast<uint32_t>(bytes.size()));
  dos::close(h);
}

// The part goes into path; an empty part means the file is absent.
void place(fuzz::InputParts& in, const std::string& path) {
  std::string bytes = in.part();
  if (!bytes.empty()) writeFile(path, bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  fuzz::ChannelRig rig;
  uint8_t choice = in.byte();
  env.mailHoldMonths = in.byte() & 0x0F;
  env.deletedMailHoldMonths = in.byte() & 0x0F;
  JournalTarget target = static_cast<JournalTarget>(1 + choice % 3);
  uint16_t owner = target == JournalTarget::Board ? 0 : 1;
  std::strcpy(boardList[0].baseName, "FZ");
  boardList[0].opMask = 0xFFFF;

  place(in, journalPath(owner, target));
  for (const std::string& file : targetFiles(owner, target)) {
    place(in, file);
    place(in, file + ".$$$");
  }
  // The partners: member 2's sent list and inbox.
  for (const std::string& file : targetFiles(2, JournalTarget::SentList)) place(in, file);
  for (const std::string& file : targetFiles(2, JournalTarget::Inbox)) place(in, file);

  rig.run("", [] {
    recoverMessageStores();
    compactInbox(1);
    compactInbox(2);
    compactSentList(1);
    compactSentList(2);
  });
  return 0;
}
