// MENU.DAT: the menu tree, up to 240 MenuEntry records of 64 bytes; entry 0
// is the top menu. hostcfg always writes all 240; host loads the first
// maxMenus of them into its menu slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace velt {

constexpr int kMenuFileEntries = 240;
constexpr int kMenuJumpTargets = 15;

// accessMask presets.
constexpr uint16_t kAccessEverybody = 0x00FF;
constexpr uint16_t kAccessLowAndUp = 0x00FE;
constexpr uint16_t kAccessMiddleAndUp = 0x00FC;
constexpr uint16_t kAccessHighAndUp = 0x00F8;
constexpr uint16_t kAccessSysopOnly = 0x4000;
constexpr uint16_t kAccessSysopOrGuest = 0xF000;

// Values of MenuEntry::kind (all below 128).
enum MenuKind : uint16_t {
  kKindNone = 0,
  kKindMenu = 1,
  kKindBoard = 2,
  kKindShowFile = 3,
  kKindEditFile = 4,
  kKindMailReceive = 5,
  kKindMailSend = 6,
  kKindMailSendFixed = 7,
  kKindSentMail = 8,
  kKindTimeLagChat = 9,
  kKindUnreadSearch = 11,
  kKindUnreadAuto = 12,
  kKindAllSearch = 13,
  kKindAllAuto = 14,
  kKindUnreadSubSearch = 15,
  kKindPassword = 21,
  kKindLogName = 22,
  kKindStopLines = 23,
  kKindColourOff = 24,
  kKindColourOn = 25,
  kKindTenKeyOn = 26,
  kKindTenKeyOff = 27,
  kKindExpertMode = 28,
  kKindNormalMode = 29,
  kKindTalkToggle = 31,
  kKindDefaultProtocol = 32,
  kKindSysopCall = 40,
  kKindChatRoom1 = 41,
  kKindChatRoom2 = 42,
  kKindChatRoom3 = 43,
  kKindChatRoom4 = 44,
  kKindCardGame = 49,
  kKindIdList = 51,
  kKindIdListAdmin = 52,
  kKindAccessLog = 53,
  kKindMapWalk = 71,
  kKindWhoList = 91,
  kKindTelegram = 92,
  kKindEmergencyLogout = 98,
  kKindLogout = 99,
  kKindMemberMaintenance = 100,
  kKindShell = 101,
  kKindLogOpen = 102,
  kKindLogClose = 103,
  kKindMailJob = 111,
  kKindSaveJob = 112,
  kKindBoardJob = 113,
  kKindIdCounter = 125,
  kKindSignup = 126,
  kKindAbort = 127,
};

struct MenuEntry {
  static constexpr size_t kSize = 64;

  char menuName[20] = {};                    // 0: empty = undefined entry
  uint16_t accessMask = 0;                   // 20: offered when accessMask & rights
  uint16_t kind = 0;                         // 22
  uint8_t returnTo = 0;                      // 24: entry number to go back to
  uint8_t jumpTarget[kMenuJumpTargets] = {}; // 25: kind 1 children, 0 = none
  uint16_t boardNo = 0;                      // 40: kind 2 board 0-59
  char jumpName[10] = {};                    // 42: upper-case command word
  char menuArgument[12] = {};                // 52: kinds 3, 7, 9

  void encode(std::span<uint8_t, kSize> out) const;
  static MenuEntry decode(std::span<const uint8_t, kSize> in);

  bool defined() const { return menuName[0] != 0; }
};

// The number of menu slots host allocates for maxMenus: 0 or above 240
// count as 240.
uint16_t hostMenuSlots(uint16_t maxMenus);

// Loads MENU.DAT into slots: every slot is cleared first, then records are
// read in order until a short read or until the slots are full (host passes
// its maxMenus slots, hostcfg its 240). Returns the entries read, or -1 when
// the file cannot be opened (all slots then stay zero).
int loadMenuFile(const std::string& path, std::span<MenuEntry> slots);

// Rewrites MENU.DAT with the given entries (hostcfg passes all 240). 0 or -1.
int saveMenuFile(const std::string& path, std::span<const MenuEntry> entries);

}  // namespace velt
