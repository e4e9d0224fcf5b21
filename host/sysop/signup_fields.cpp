// The signup's questions, its member IDs and the operator's counter setting.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/menus/member_lookup.h"
#include "host/sysop/operator_commands.h"
#include "host/sysop/signup.h"
#include "host/terminal/channel_io.h"
#include "shared/fixed_string.h"

namespace velt {

namespace {

constexpr int kYes = 0, kNo = 1;  // askYesNo's answers (2 is cancel, -1 anything else)
constexpr int kIdWidth = 8;
constexpr int kCounterLimit = 10;
constexpr uint32_t kCounterMax = 0xFFFF;

bool lineLost() { return ownChannel().endFlags != 0; }

}  // namespace

int askField(char* buffer, int limit, const char* prompt1, const char* prompt2) {
  while (!lineLost()) {
    pagedLine(prompt1);
    if (prompt2 != nullptr && prompt2[0] != 0) pagedLine(prompt2);
    putByte(':');
    inputField(limit);
    getLine(buffer, limit);
    int answer = -1;
    for (;;) {
      colourPrompt("よろしいですか？(Yes/No/Can):", kAttrCyan);
      answer = askYesNo();
      if (lineLost()) return -1;
      if (answer >= 0) break;
      putByte(':');
      pagedLine(buffer);
    }
    if (answer == kYes) {
      if (buffer[0] != 0) return 0;
      colourLine("正しく入力して下さい.", kAttrRed);
      continue;
    }
    if (answer == kNo) continue;
    colourPrompt("登録を中止しますか？(Yes/[No]):", kAttrCyan);
    if (askYesNo() == kYes) return -1;
  }
  return -1;
}

std::string formatMemberId(uint16_t counter, std::string_view header) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08u", static_cast<unsigned>(counter));
  std::string id = digits;
  id.replace(0, std::min(header.size(), id.size()), header.substr(0, std::min<size_t>(header.size(), kIdWidth)));
  return id;
}

int generateMemberId(MemberRecord& record, std::string_view header) {
  // Held until the ID stands in the record, which is already in the member
  // list: a second line generating at the same time finds this ID taken.
  OwnerGuard guard(idCounterLock);
  const uint16_t start = veltLog.idCounter;
  for (uint32_t tries = 0; tries <= 0xFFFF; ++tries) {
    std::string id = formatMemberId(veltLog.idCounter, header);
    if (findMember(id.c_str()) == nullptr) {
      setFixedString(record.id, id);
      return 0;
    }
    ++veltLog.idCounter;  // wraps from 65535 to 0
  }
  // With a long header only a few numbers give different IDs; when all of
  // them are taken there is no ID to give, rather than a loop without end.
  veltLog.idCounter = start;
  return -1;
}

uint16_t counterValue(const char* text) {
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  uint32_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<uint32_t>(*p - '0');
    if (value > kCounterMax) return 0;  // no wrap into a small, valid-looking number
  }
  if (negative && value != 0) return 0;
  return static_cast<uint16_t>(value);
}

void setIdCounter() {
  if (!requireSysop()) return;
  char line[64];
  newLine();
  std::snprintf(line, sizeof line, "カウンタは %u 番になっています.", static_cast<unsigned>(veltLog.idCounter));
  pagedLine(line);
  pagedLine("何番に設定しますか？");
  putString("Input:");
  char typed[kCounterLimit + 1] = {};
  getLine(typed, kCounterLimit);
  if (lineLost()) return;
  uint16_t value = 0;
  if (std::strcmp(typed, "0") != 0) {
    value = counterValue(typed);
    if (value == 0) {
      colourLine("異常な数値です.", kAttrRed);
      return;
    }
  }
  if (value == veltLog.idCounter) {
    pagedLine("カウンタは変更しません.");
    return;
  }
  veltLog.idCounter = value;  // reaches VELTLOG.DAT with its next write
  pagedLine("カウンタを変更しました.");
}

}  // namespace velt
