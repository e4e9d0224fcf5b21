// The operator's commands that need no file: the sysop check, the stop,
// the job requests and the command interpreter; and their registration.
#include "host/sysop/operator_commands.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "host/core/channel.h"
#include "host/menus/menu_dispatch.h"
#include "host/sysop/member_maintenance.h"
#include "host/sysop/signup.h"
#include "host/terminal/channel_io.h"
#include "host/terminal/message_editor.h"
#include "shared/member_records.h"

namespace velt {

namespace {

constexpr int kConsole = 0;
constexpr int kYes = 0;  // askYesNo's answer for yes
constexpr int kErrorNoMemory = 8;

// The interpreter runOperatorCommand starts, found the same way.
std::string interpreterPath() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return "/bin/sh";
}

// Each handler checks the right before anything else, whatever the entry's
// accessMask let through.
int stopHostKind(const MenuEntry&) {
  if (requireSysop()) stopHost();
  return 0;
}

int editTextFileKind(const MenuEntry&) {
  if (requireSysop()) editTextFile();
  return 0;
}

int runShellKind(const MenuEntry&) {
  if (requireSysop()) runShell();
  return 0;
}

int openLogKind(const MenuEntry&) {
  if (requireSysop()) openConsoleLog();
  return 0;
}

int closeLogKind(const MenuEntry&) {
  if (requireSysop()) closeConsoleLog();
  return 0;
}

int mailJobKind(const MenuEntry&) {
  if (requireSysop()) requestJob("メール", kSysMailJob);
  return 0;
}

int saveJobKind(const MenuEntry&) {
  if (requireSysop()) requestJob("セーブ", kSysSaveJob);
  return 0;
}

int boardJobKind(const MenuEntry&) {
  if (requireSysop()) requestJob("ＢＢＳ(LV1)", kSysBoardJob);
  return 0;
}

}  // namespace

bool callerIsSysop() {
  const MemberRecord* member = ownChannel().member;
  return member != nullptr && (member->rights & kRightsSysop) != 0;
}

bool requireSysop() {
  if (callerIsSysop()) return true;
  colourLine("シスオペ専用です.", kAttrRed);
  return false;
}

void stopHost() {
  colourPrompt("システムを停止します(Yes/[No]):", kAttrCyan);
  if (askYesNo() != kYes) return;
  pagedLine("システムを停止します.");
  systemFlags |= kSysStop;  // the console loop ends the host at its next turn
}

void requestJob(const char* name, uint16_t bit) {
  newLine();
  char text[80];
  std::snprintf(text, sizeof text, "%sＢＧの起動指示をします.", name);
  pagedLine(text);
  systemFlags |= bit;  // the console loop starts the job when it next looks
}

int shellStartError() {
  std::string path = interpreterPath();
  if (access(path.c_str(), X_OK) == 0) return 0;
  return errno != 0 ? errno : ENOENT;
}

void runShell() {
  // Only the operator sitting at the console may reach a shell: a caller on
  // a line never gets one, whatever the menu offers.
  if (currentTask() != kConsole) {
    colourLine("コンソールではありません.", kAttrRed);
    return;
  }
  int error = shellStartError();
  // The interpreter runs "exec $0", which replaces it with itself without a
  // command: an interactive shell on the console until the operator exits.
  if (error == 0 && runOperatorCommand("exec \"$0\"") != 0) error = kErrorNoMemory;
  if (error == 0) return;
  char text[64];
  std::snprintf(text, sizeof text, "エラーです.(code:%d)", error);
  colourLine(text, kAttrRed);
}

void installOperatorCommands() {
  registerKind(kKindEditFile, &editTextFileKind);
  registerKind(kKindShell, &runShellKind);
  registerKind(kKindLogOpen, &openLogKind);
  registerKind(kKindLogClose, &closeLogKind);
  registerKind(kKindMailJob, &mailJobKind);
  registerKind(kKindSaveJob, &saveJobKind);
  registerKind(kKindBoardJob, &boardJobKind);
  registerKind(kKindAbort, &stopHostKind);
}

void installSysopTools() {
  installOperatorCommands();
  installMemberMaintenance();
  installSignup();
}

}  // namespace velt
