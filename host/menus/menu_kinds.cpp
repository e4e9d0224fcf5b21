/*
 * Holds a fixed table that gives each command kind its activity label and the rule for where the
 * caller goes afterwards. The menu engine looks a kind up before running its handler, and a kind
 * without a row is sent to the root menu. The table holds no handlers; those are registered
 * separately, so a new kind needs both a row here and a registration.
 */
#include "host/menus/menu_kinds.h"


#include "shared/menu_entry.h"

namespace velt {

namespace {

// Labels are compared by reference when they are set (setActivity), so each
// kind keeps one literal.
struct KindRow {
  uint16_t kind;
  KindInfo info;
};

// Short name that keeps the table rows narrow.
constexpr KindAfter P = KindAfter::Previous;

// The menu row must stay first, because kMenuLabel is taken from row 0. The text-file row must
// stay too, since the engine reads its label without a null check. Labels are padded to six
// characters.
const KindRow kRows[] = {
    {kKindMenu, {"Menu  ", P}},
    {kKindBoard, {"File/R", KindAfter::PreviousIfZero}},
    {kKindShowFile, {"Text/P", P}},
    {kKindEditFile, {"Text/E", P}},
    {kKindMailReceive, {"Mail/R", KindAfter::PreviousIfZero}},
    {kKindMailSend, {"Mail  ", P}},
    {kKindMailSendFixed, {"Mail  ", P}},
    {kKindSentMail, {"Mail/C", P}},
    {kKindTimeLagChat, {"Chat-X", P}},
    {kKindUnreadSearch, {"Find/R", KindAfter::Handler}},
    {kKindUnreadAuto, {"Auto/R", KindAfter::Handler}},
    {kKindAllSearch, {"Find/A", KindAfter::Handler}},
    {kKindAllAuto, {"Auto/A", KindAfter::Handler}},
    {kKindUnreadSubSearch, {"Find/S", KindAfter::Handler}},
    {kKindPassword, {nullptr, P}},
    {kKindLogName, {nullptr, P}},
    {kKindStopLines, {nullptr, P}},
    {kKindColourOff, {nullptr, P}},
    {kKindColourOn, {nullptr, P}},
    {kKindTenKeyOn, {nullptr, P}},
    {kKindTenKeyOff, {nullptr, P}},
    {kKindExpertMode, {nullptr, P}},
    {kKindNormalMode, {nullptr, P}},
    {kKindTalkToggle, {nullptr, P}},
    {kKindDefaultProtocol, {nullptr, P}},
    {kKindSysopCall, {nullptr, P}},
    {kKindChatRoom1, {"Chat-1", P}},
    {kKindChatRoom2, {"Chat-2", P}},
    {kKindChatRoom3, {"Chat-3", P}},
    {kKindChatRoom4, {"Chat-4", P}},
    {kKindCardGame, {"Uno.  ", P}},
    {kKindIdList, {nullptr, P}},
    {kKindIdListAdmin, {nullptr, P}},
    {kKindAccessLog, {nullptr, P}},
    {kKindMapWalk, {"RPG.  ", P}},
    {kKindWhoList, {"Who   ", P}},
    {kKindTelegram, {"Talk  ", P}},
    {kKindEmergencyLogout, {nullptr, P}},
    {kKindLogout, {nullptr, P}},
    {kKindMemberMaintenance, {"Sysop ", P}},
    {kKindShell, {nullptr, P}},
    {kKindLogOpen, {nullptr, P}},
    {kKindLogClose, {nullptr, P}},
    {kKindMailJob, {nullptr, P}},
    {kKindSaveJob, {nullptr, P}},
    {kKindBoardJob, {nullptr, P}},
    {kKindIdCounter, {nullptr, P}},
    {kKindSignup, {"Signup", P}},
    {kKindAbort, {"Abort ", P}},
};

}  // namespace

// Taken from the table rather than written again, so menus use the very same pointer as their row.
const char* const kMenuLabel = kRows[0].info.label;

// Searches from the top, so the first row would win if a kind were listed twice. The result points
// into the constant table and stays valid for the whole run.
const KindInfo* kindInfo(uint16_t kind) {
  for (const KindRow& row : kRows)
    if (row.kind == kind) return &row.info;
  return nullptr;
}

}  // namespace velt
