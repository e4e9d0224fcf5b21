/*
 * Hooks the host's features in through one call, which hostMain makes after loading the tables and
 * before it creates the line tasks, so a caller finds the handlers registered.
 */
#include "host/app/features.h"

#include "host/boards/board_purge.h"
#include "host/boards/board_reader.h"
#include "host/boards/mail.h"
#include "host/boards/mail_job.h"
#include "host/core/background_jobs.h"
#include "host/games/card_game.h"
#include "host/games/map_walk.h"
#include "host/menus/personal_settings.h"
#include "host/realtime/access_log.h"
#include "host/realtime/chat_room.h"
#include "host/sysop/operator_commands.h"
#include "host/sysop/time_lag_chat.h"
#include "host/transfer/transfer_dialogs.h"

namespace velt {

void installFeatures() {
  installPersonalSettings();
  installAccessLog();
  installMailJob();
  installMail();
  installBoardReader();
  // The board purge has no install function of its own; its work and its reset are set in jobWork
  // directly.
  jobWork.boardPurge = &boardPurgeWork;
  jobWork.boardPurgeReset = &boardPurgeReset;
  installTransferDialogs();
  installChatRooms();
  installSysopTools();
  installTimeLagChat();
  installMapWalk();
  installCardGame();
}

}  // namespace velt
