// The pieces of the member maintenance screen: field editing, the class
// names and marks, and the class choice.
#include <string>

#include "host/core/channel.h"
#include "host/sysop/member_maintenance.h"
#include "host/terminal/channel_io.h"
#include "shared/fixed_string.h"

namespace velt {

namespace {

// Changes a member record's text fields and class, and tells whether a record may be deleted. The
// editing functions write straight into the record they are given, and an empty or unknown answer
// leaves it as it was. deleteRefusal relies on two pointers in each channel: member, and
// openRecord, which OpenRecordGuard sets for as long as it lives.
constexpr int kFieldBuffer = 20;
constexpr uint16_t kExtensionBits[4] = {kRightsExtension1, kRightsExtension2, kRightsExtension3,
                                        kRightsExtension4};

}  // namespace

void editMemberField(char* field, size_t width, int limit, const char* name) {
  std::string prompt = std::string("新しい") + name + "を入力してください.";
  pagedLine(prompt.c_str());
  colourPrompt("Input :", kAttrCyan);
  inputField(limit);
  char typed[kFieldBuffer + 1] = {};
  // A limit of 30 becomes 20, which leaves the last of typed's 21 bytes for the closing zero.
  if (limit > kFieldBuffer) limit = kFieldBuffer;
  getLine(typed, limit);
  if (typed[0] == 0) {
    colourLine("中止します.", kAttrRed);
    return;
  }
  // One store of the whole field with no switch point: another task reading
  // the record sees the old text or the new one.
  setFixedString(field, width, typed);
}

const char* className(uint16_t rights) {
  switch (rights & kClassNameMask) {
    case kClassLow: return "低レベルユーザー";
    case kClassGeneral: return "一般ユーザー";
    case kClassHigh: return "高レベルユーザー";
    case kClassSysop: return "シスオペクラス";
    case kClassGuest: return "ゲストユーザー";
    default: return "カスタム";
  }
}

std::string extensionMarks(uint16_t rights) {
  std::string marks = "xxxx";
  // Extensions 1 and 3 alone give "oxox".
  for (int n = 0; n < 4; ++n)
    if (rights & kExtensionBits[n]) marks[static_cast<size_t>(n)] = 'o';
  return marks;
}

void chooseClass(MemberRecord& member) {
  newLine();
  colourLine(">>> ユーザークラスを選択してください.", kAttrGreen);
  newLine();
  for (const char* line : {" 1 ･･･ ゲストユーザー", " 2 ･･･ 低レベルユーザー", " 3 ･･･ 一般ユーザー",
                           " 4 ･･･ 高レベルユーザー", " 5 ･･･ シスオペクラス", " 6 ･･･ 拡張１", " 7 ･･･ 拡張２",
                           " 8 ･･･ 拡張３", " 9 ･･･ 拡張４"})
    pagedLine(line);
  newLine();
  colourPrompt("Input :", kAttrCyan);
  char typed[2] = {};
  getLine(typed, 1);
  static constexpr uint16_t kPresets[5] = {kClassGuest, kClassLow, kClassGeneral, kClassHigh, kClassSysop};
  char c = typed[0];
  if (c >= '1' && c <= '5') {
    member.rights = kPresets[c - '1'];  // a preset replaces the whole word
    return;
  }
  if (c >= '6' && c <= '9') {
    // Toggles one bit and keeps the rest of the word: '8' flips kRightsExtension3, and choosing it
    // again flips it back.
    member.rights ^= kExtensionBits[c - '6'];
    return;
  }
  colourLine("中止します.", kAttrRed);
}

bool loggedInAnywhere(const MemberRecord* member) {
  for (int i = 0; i < channelCount && i < kMaxChannels; ++i)
    if ((channels[i].statusFlags & kStatusLoggedIn) && channels[i].member == member) return true;
  return false;
}

// Returns the text to show, or nullptr when nothing stands against deletion. A login on the own
// channel counts too, so the caller's own record is refused, but the own openRecord is skipped
// because the caller may hold this very record open.
const char* deleteRefusal(const MemberRecord* member) {
  if (loggedInAnywhere(member)) return "現在ログイン中です.";
  const int own = currentTask();
  for (int i = 0; i < channelCount && i < kMaxChannels; ++i)
    if (i != own && channels[i].openRecord == member) return "他の回線で手続き中です.";
  return nullptr;
}

// The earlier pointer is kept so that a nested guard gives the outer one's record back.
OpenRecordGuard::OpenRecordGuard(const MemberRecord* record) : before_(ownChannel().openRecord) {
  ownChannel().openRecord = record;
}

OpenRecordGuard::~OpenRecordGuard() { ownChannel().openRecord = before_; }

}  // namespace velt
