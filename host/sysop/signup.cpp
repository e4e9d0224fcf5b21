// Online signup: the new record, the questionnaire and its outcome.
#include "host/sysop/signup.h"

#include <array>
#include <cstdio>
#include <string>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/menus/login.h"
#include "host/menus/menu_dispatch.h"
#include "host/sysop/member_maintenance.h"
#include "host/sysop/new_member_files.h"
#include "host/sysop/signup_internal.h"
#include "host/terminal/channel_io.h"
#include "host/terminal/work_files.h"
#include "platform/dos_file.h"
#include "platform/event_log.h"
#include "shared/fixed_string.h"

namespace velt {

using signup_form::Form;

namespace {

constexpr int kYes = 0;  // askYesNo's answer for yes
constexpr int kFormWork = 2;
constexpr uint16_t kNoNumber = 0xFFFF;  // never a slot of the host's list
// A password no caller can type (the line editor stores no control byte):
// the record cannot be logged into until the signup has succeeded.
constexpr const char* kLockedPassword = "\x01";

// A new record at the end of the list with the lowest free member number
// and a zeroed USER.DAT record; nullptr when the list is full.
MemberRecord* takeNewRecord() {
  MemberRecord* record = nullptr;
  {
    OwnerGuard guard(memberListLock);
    record = memberList.newMember();
    if (record == nullptr) return nullptr;
    memberList.setUnfinished(record, true);
    setFixedString(record->password, kLockedPassword);
    int slot = memberList.allocateSlot();
    record->memberNo = slot < 0 ? kNoNumber : static_cast<uint16_t>(slot);
    if (slot < 0) {
      memberList.removeMember(record);
      return nullptr;
    }
  }
  prepareNewMemberFiles(record->memberNo);
  return record;
}

// The items that are asked: from the first up to the first of size 0, and
// no further than the answers fit one SIGNUP.DAT record (a damaged file may
// hold larger sizes than the configuration utility allows).
int usableItems(const std::array<SignupItem, kMaxSignupItems>& items, int read) {
  int used = 0;
  int n = 0;
  for (; n < read; ++n) {
    int size = items[n].answerSize;
    if (size == 0 || size > kMaxAnswerSize || used + size + 1 > kSignupAnswerRoom) break;
    used += size + 1;
  }
  return n;
}

// The form's work file could not take what was typed (a full disk): the
// caller hears why the signup ends, and the sysop reads it in the log.
bool formNotWritten() {
  colourLine("ディスクに書き込めないため, 入会手続きができません.", kAttrRed);
  platform::logEvent(currentTask(), "error",
                     "cannot write " + dos::hostPath(workFile(kFormWork)) + ": the signup form is not kept");
  return false;
}

bool writeAll(int handle, const void* bytes, uint32_t count) {
  return dos::write(handle, bytes, count) == static_cast<int32_t>(count) || formNotWritten();
}

// The 64 bytes that head the form: the record as it stands after the
// questions, with the typed password and the time of the signup.
bool writeMemberImage(int handle, const Form& form) {
  MemberRecord image = *form.record;
  setFixedString(image.password, form.password);
  for (int i = 0; i < 7; ++i) image.lastLogin[i] = clockStamp[i];
  std::array<uint8_t, MemberRecord::kSize> bytes{};
  image.encode(bytes);
  return writeAll(handle, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Log name, password and the questionnaire into work file 2.
bool askEverything(Form& form, int handle) {
  MemberRecord& record = *form.record;
  char logName[signup_form::kLogNameLimit + 1] = {};
  if (askField(logName, signup_form::kLogNameLimit, "ログネームを入力して下さい.", nullptr) != 0) return false;
  setFixedString(record.logName, logName);
  if (askField(form.password, signup_form::kPasswordLimit, "パスワードを入力して下さい.", nullptr) != 0)
    return false;
  if (!writeMemberImage(handle, form)) return false;
  for (int k = 0; k < form.itemCount; ++k) {
    const SignupItem& item = form.items[k];
    std::array<char, kMaxAnswerSize + 1> answer{};
    std::string message1 = fixedString(item.message1);
    std::string message2 = fixedString(item.message2);
    if (askField(answer.data(), item.answerSize, message1.c_str(), message2.c_str()) != 0) return false;
    if (!writeAll(handle, answer.data(), item.answerSize + 1u)) return false;
    form.answers.emplace_back(answer.data());
  }
  return true;
}

// The form; true when the member was registered.
bool runForm(MemberRecord* record) {
  char line[64];
  std::snprintf(line, sizeof line, "領域 %d を確保しました.", record->memberNo);
  pagedLine(line);
  Form form;
  form.record = record;
  int read = loadSignupItems(env.dataFile(kSignupConfigFile), form.items);
  form.itemCount = read < 0 ? 0 : usableItems(form.items, read);
  if (form.itemCount == 0) {
    colourLine("手順ファイルがありません.", kAttrRed);
    return false;
  }
  int handle = createWork(kFormWork);
  newLine();
  colourPrompt("入会手続きをしますか？(Yes/[No]):", kAttrCyan);
  bool go = askYesNo() == kYes && (handle >= 0 || formNotWritten());
  const SignupItem& settings = form.items[0];
  if (generateMemberId(*record, fixedString(settings.idHeader)) != 0) go = false;
  form.notifyId = fixedString(settings.notifyId);
  record->level = settings.signupLevel;
  record->rights = settings.signupRights;
  go = go && askEverything(form, handle);
  if (handle >= 0) go = dos::close(handle) == 0 && go;
  if (!go || !signup_form::confirmForm(form)) return false;
  signup_form::fileForm(form);
  // Only now may the new member log in, and be saved with the list.
  setFixedString(record->password, form.password);
  {
    OwnerGuard guard(memberListLock);
    memberList.setUnfinished(record, false);
  }
  ownChannel().statusFlags |= kStatusSignedUp;
  systemFlags |= kSysMembersChanged;  // the member file is written at shutdown only with this bit
  return true;
}

int signupKind(const MenuEntry&) {
  signup();
  return 0;
}

int idCounterKind(const MenuEntry&) {
  setIdCounter();
  return 0;
}

}  // namespace

void signup() {
  ChannelContext& ch = ownChannel();
  if (ch.member != nullptr && isGuest(*ch.member) && (ch.statusFlags & kStatusSignedUp)) {
    newLine();
    colourLine("すでに入会手続きされています.", kAttrRed);
    return;
  }
  MemberRecord* record = takeNewRecord();
  if (record == nullptr) {
    colourLine("定員オーバーです.登録は出来ません.", kAttrRed);
    return;
  }
  // The form writes into the record until it ends: no other line's member
  // maintenance may delete it meanwhile (the signup would finish into a
  // freed block that the next new member gets).
  OpenRecordGuard open(record);
  showText("SIGNUP.TXT");
  if (runForm(record)) return;
  colourLine("入会手続きを中止しました.", kAttrRed);
  OwnerGuard guard(memberListLock);
  memberList.removeMember(record);  // its member number is free again
}

void installSignup() {
  registerKind(kKindSignup, &signupKind);
  registerKind(kKindIdCounter, &idCounterKind);
}

}  // namespace velt
