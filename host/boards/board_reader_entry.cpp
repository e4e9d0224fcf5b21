// Entering and leaving a store: the visit's context, the header-and-command
// loop, the read pointer, and the kind-2 entry point.
#include <span>

#include "host/boards/board_reader.h"
#include "host/boards/board_reader_internal.h"
#include "host/boards/message_store.h"
#include "host/boards/unread_search.h"
#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/menus/menu_dispatch.h"
#include "host/terminal/channel_io.h"
#include "shared/fixed_string.h"
#include "shared/rights_table.h"

namespace velt {

namespace {

// Registered once at start-up by mail; read by every channel's reader.
MailboxHooks installedHooks;

ReaderContext keptContext() {
  const ChannelContext& ch = ownChannel();
  if (ch.readerContext == nullptr) return ReaderContext{};
  return ReaderContext::decode(std::span<const uint8_t, ReaderContext::kSize>(ch.readerContext, ReaderContext::kSize));
}

void keepContext(const ReaderContext& context) {
  ChannelContext& ch = ownChannel();
  if (ch.readerContext == nullptr) return;
  context.encode(std::span<uint8_t, ReaderContext::kSize>(ch.readerContext, ReaderContext::kSize));
}

// The context of this visit: the kept one when the visit is re-entered
// (menu == prevMenu) and the kept one is of this store, else a fresh one.
// The kept context may come from an earlier call or from another store
// visited through the same entry point (the unread search): its position
// means nothing here, so only its paths decide.
ReaderContext contextFor(const std::string& indexPath, const std::string& bodyPath,
                         const uint16_t* readPointer) {
  const ChannelContext& ch = ownChannel();
  ReaderContext kept = keptContext();
  // Handles kept from an earlier visit were closed when it ended; the
  // numbers may belong to other files by now.
  kept.indexHandle = kept.dataHandle = kept.textHandle = kept.fileHandle = -1;
  if (ch.menu == ch.prevMenu && kept.index() == indexPath && kept.body() == bodyPath) return kept;
  ReaderContext fresh;
  fresh.current = readPointer ? *readPointer : 1;
  setFixedString(fresh.indexPath, indexPath);
  setFixedString(fresh.bodyPath, bodyPath);
  return fresh;
}

bool endOfSearchVisit(const reader::Visit& visit, int command) {
  if (!visit.has(kModeSearch | kModeSubSearch | kModeContinuous)) return false;
  const ReaderContext& c = visit.context;
  return (c.current > c.count && command == kCmdRead) || command == kCmdNextBoard;
}

void recount(ReaderContext& context) {
  // A store that did not exist at the start may have been created by a
  // write of this or another caller meanwhile.
  if (context.indexHandle < 0) {
    reopenStore(context);
    return;
  }
  context.count = static_cast<uint16_t>(messageCount(context.indexHandle));
}

void visitLoop(reader::Visit& visit) {
  ChannelContext& ch = ownChannel();
  ReaderContext& c = visit.context;
  while (ch.endFlags == 0) {
    if (c.command == kCmdNumber && c.argument != 0) visit.named = c.argument;
    c.current = reader::nextReadable(visit, c.current, c.command == kCmdPrevious);
    newLine();
    pagedString(">>> ");
    colourLine(visit.heading.c_str(), kAttrGreen);
    MessageRecord record;
    bool have = c.current <= c.count && reader::readRecord(visit, c.current, record);
    reader::showHeader(visit, have ? &record : nullptr);
    if (visit.has(kModeContinuous) && c.current > c.count)
      visit.mode &= static_cast<uint16_t>(~(kModeContinuous | kModeAutomatic));
    int command = reader::readCommand(visit);
    if (command == kCmdLeave || ch.endFlags != 0) return;
    if (endOfSearchVisit(visit, command)) {
      c.command = kCmdNumber;
      return;
    }
    reader::runCommand(visit);
    flushNotices();
    recount(c);
  }
}

}  // namespace

int readStore(const std::string& base, const std::string& heading, uint16_t mode,
              uint16_t* readPointer) {
  ChannelContext& ch = ownChannel();
  const std::string indexPath = indexPathOf(base);
  const std::string bodyPath = dataPathOf(base);
  if (base.empty() || indexPath.size() >= kReaderPathWidth || bodyPath.size() >= kReaderPathWidth) {
    reader::showError(reader::kErrCannotRead);
    return 0;
  }
  ReaderContext context = contextFor(indexPath, bodyPath, readPointer);
  reader::Visit visit{context, heading, mode};
  reopenStore(context);
  visitLoop(visit);
  closeStore(context);
  if (readPointer && context.lastRead != 0)
    *readPointer = context.lastRead == 0xFFFF ? 0xFFFF : static_cast<uint16_t>(context.lastRead + 1);
  if (ch.endFlags != 0) context.command = kCmdLeave;
  keepContext(context);
  return context.command;
}

bool ownMemberIsGuest() {
  const MemberRecord* member = ownChannel().member;
  return member != nullptr && (member->rights & kRightsGuest) != 0;
}

uint16_t boardRightsOf(int board) {
  if (board < 0 || board >= kBoardCount) return 0;
  const BoardEntry& entry = boardList[static_cast<size_t>(board)];
  const ChannelContext& ch = ownChannel();
  if (!entry.exists() || ch.rights == nullptr) return 0;
  uint16_t word = rightsWord(std::span<const uint8_t, RightsRow::kSize>(ch.rights, RightsRow::kSize), board);
  return word & entry.opMask;
}

int readBoard(int board) {
  const std::string base = boardBase(board);
  if (base.empty()) {
    reader::showError(reader::kErrCannotRead);
    return 0;
  }
  ChannelContext& ch = ownChannel();
  uint16_t mode = boardRightsOf(board) & 0x00FF;
  uint16_t* pointer = nullptr;
  if (!ownMemberIsGuest() && ch.userData != nullptr)
    pointer = &ch.userData->readPointers[static_cast<size_t>(board)];
  const BoardEntry& entry = boardList[static_cast<size_t>(board)];
  return readStore(base, fixedString(entry.boardName), mode, pointer);
}

int boardEntryHandler(const MenuEntry& entry) { return readBoard(entry.boardNo); }

void setMailboxHooks(const MailboxHooks& hooks) { installedHooks = hooks; }
const MailboxHooks& mailboxHooks() { return installedHooks; }

void installBoardReader() {
  registerKind(kKindBoard, &boardEntryHandler);
  installUnreadSearch();
}

}  // namespace velt
