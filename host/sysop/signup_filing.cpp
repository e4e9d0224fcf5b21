// The end of a signup: the confirmation with the notice text, then the
// notice mail and the form in SIGNUP.DAT.
#include <array>
#include <cstdio>
#include <string>

#include "host/boards/mail.h"
#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/sysop/signup_internal.h"
#include "host/terminal/channel_io.h"
#include "host/terminal/work_files.h"
#include "platform/dos_file.h"
#include "platform/event_log.h"
#include "shared/fixed_string.h"

namespace velt::signup_form {

namespace {

constexpr int kYes = 0, kNo = 1;  // askYesNo's answers
constexpr int kFormWork = 2;      // the form collects in work file 2

void appendText(int handle, const std::string& text) {
  dos::write(handle, text.data(), static_cast<uint32_t>(text.size()));
}

// The notice mail's text: every answer, then the new ID and log name.
void writeNotice(const Form& form) {
  int handle = createWork(kWorkText);
  if (handle < 0) return;
  for (int k = 0; k < form.itemCount; ++k)
    appendText(handle, "・" + fixedString(form.items[k].itemName) + "\r\n" + form.answers[k] + "\r\n");
  appendText(handle, "・会員ＩＤ\r\n" + fixedString(form.record->id) + "\r\n・ログネーム\r\n" +
                         fixedString(form.record->logName) + "\r\n");
  dos::close(handle);
}

void showForm(const Form& form) {
  char line[400];
  for (int k = 0; k < form.itemCount; ++k) {
    std::snprintf(line, sizeof line, "%-10s:%s", fixedString(form.items[k].itemName).c_str(),
                  form.answers[k].c_str());
    pagedLine(line);
  }
  std::snprintf(line, sizeof line, "会員ＩＤ  :%s", fixedString(form.record->id).c_str());
  pagedLine(line);
  std::snprintf(line, sizeof line, "ログネーム:%s", fixedString(form.record->logName).c_str());
  pagedLine(line);
  std::snprintf(line, sizeof line, "パスワード:%s", form.password);
  pagedLine(line);
}

// The form as it will stand in SIGNUP.DAT: the first 1024 bytes of work
// file 2, zero-padded.
bool readFormImage(std::array<uint8_t, SignupForm::kSize>& image) {
  image.fill(0);
  int handle = openWork(kFormWork);
  if (handle < 0) return false;
  int32_t n = dos::read(handle, image.data(), static_cast<uint32_t>(image.size()));
  dos::close(handle);
  return n >= static_cast<int32_t>(MemberRecord::kSize);
}

}  // namespace

bool confirmForm(const Form& form) {
  bool first = true;
  while (ownChannel().endFlags == 0) {
    if (first) writeNotice(form);
    first = false;
    showForm(form);
    pagedLine("以上のデータを登録します.");
    colourPrompt("よろしいですか？(Yes/No):", kAttrCyan);
    int answer = askYesNo();
    if (ownChannel().endFlags != 0) return false;
    if (answer == kYes) return true;
    if (answer == kNo) return false;
  }
  return false;
}

void fileForm(Form& form) {
  // Neither the notice mail nor the words of a failure are shown while
  // fileLock is held: showing waits while the caller's line is full.
  sendSystemMail(form.notifyId.c_str(), "会員登録通知");
  std::array<uint8_t, SignupForm::kSize> image{};
  if (!readFormImage(image)) return;
  int k;
  {
    OwnerGuard guard(fileLock);
    k = appendSignupForm(env.dataFile(kSignupDataFile), SignupForm::decode(image));
  }
  if (k < 0) {
    colourLine("入会データを保存できませんでした.", kAttrRed);
    platform::logEvent(currentTask(), "error",
                       "cannot write " + dos::hostPath(env.dataFile(kSignupDataFile)) + ": this signup's answers are lost");
    return;
  }
  form.record->signupNo = static_cast<uint16_t>(k + 1);
}

}  // namespace velt::signup_form
