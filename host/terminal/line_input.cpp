// Edited line input with Shift-JIS double-byte characters: getLine,
// getPassword and getEditLine share one editor that differs only in the
// limit, the echo, the poll interval, notice delivery and which control
// bytes count as text.
#include <vector>

#include "host/core/channel.h"
#include "host/terminal/channel_io.h"
#include "host/terminal/escape_filter.h"
#include "shared/sjis_text.h"

namespace velt {

namespace {

constexpr uint8_t kNul = 0x00;
constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kDelete = 0x7F;

// Kinds of the bytes stored in the line.
constexpr uint8_t kSingle = 0;
constexpr uint8_t kLead = 1;
constexpr uint8_t kTrail = 2;

struct EditMode {
  int limit;
  uint16_t pollTicks;
  bool notices;       // deliver queued notices while waiting (unless held)
  bool textControls;  // TAB and ESC are stored like printable bytes
  bool hidden;        // echo "x" for every stored byte
  bool lineEnd;       // print CR LF when the line ends
};

// Waits until a key is waiting; false when the call ended first.
bool waitForKey(const EditMode& mode) {
  ChannelContext& ch = ownChannel();
  while (!keyReady() && ch.endFlags == 0) {
    sleepForInput(mode.pollTicks);
    if (mode.notices && !(ch.statusFlags & kStatusHoldNotices)) flushNotices();
  }
  return ch.endFlags == 0;
}

bool storesControl(const EditMode& mode, uint8_t key) {
  return mode.textControls && (key == kTab || key == kEscape);
}

int editLine(char* buffer, const EditMode& mode) {
  resetLineCount();
  int limit = mode.limit < 0 ? 0 : mode.limit;
  // kinds[k + 1] is the kind of the byte stored at position k; kinds[0] = 0.
  std::vector<uint8_t> kinds(static_cast<size_t>(limit) + 1, kSingle);
  int i = 0;
  int aside = -1;  // a key already read that is still to be handled
  while (ownChannel().endFlags == 0) {
    int taken = aside;
    aside = -1;
    if (taken < 0) {
      if (!waitForKey(mode)) break;
      taken = readLineKey();
    }
    if (taken < 0) continue;
    uint8_t key = static_cast<uint8_t>(taken);
    if (key == kReturn) break;
    bool erase = key == kBackspace || key == kDelete;
    if (erase || (key < 0x20 && !storesControl(mode, key))) {
      if (!erase || i == 0) continue;
      // A double-byte character takes two columns and goes as a unit.
      if (kinds[static_cast<size_t>(i)] == kTrail) {
        putString("\b \b");
        --i;
      }
      putString("\b \b");
      --i;
      continue;
    }
    // A stored control byte (TAB, ESC) is no trail byte: a lead byte just
    // before it is half a character, which the escape filter would later
    // leave alone at the line's end or pair with the next byte. It goes.
    if (key < 0x20 && kinds[static_cast<size_t>(i)] == kLead) {
      putString("\b \b");
      --i;
    }
    if (i >= limit) {
      putByte(kBell);
      continue;
    }
    uint8_t kind = kinds[static_cast<size_t>(i)] == kLead ? kTrail : (isLeadByte(key) ? kLead : kSingle);
    buffer[i] = static_cast<char>(key);
    kinds[static_cast<size_t>(i) + 1] = kind;
    if (kind == kLead && i == limit - 1) {
      // No room for the trail byte: drop the whole character. The trail byte
      // may not have arrived yet, so wait for it rather than taking nothing.
      // A key that cannot be one (Return, Backspace) is a key of its own:
      // only the lone lead byte goes.
      if (!waitForKey(mode)) break;
      int next = readLineKey();
      if (next >= 0 && !isSjisTrail(static_cast<uint8_t>(next))) aside = next;
      continue;
    }
    ++i;
    putByte(mode.hidden ? static_cast<uint8_t>('x') : key);
  }
  // A line that ends after a lead byte holds half a character, which would
  // pair with whatever follows it on a reader's screen: it is not kept.
  // (Passwords stay as typed: one set that way must still match.)
  if (!mode.hidden && i > 0 && kinds[static_cast<size_t>(i)] == kLead) --i;
  buffer[i] = '\0';
  if (mode.lineEnd) putString("\r\n");
  return i;
}

}  // namespace

int readLineKey() {
  bool afterCr = ownChannel().lastKeyCr;
  int key = readKey();
  if (afterCr && (key == kLineFeed || key == kNul)) return -1;
  return key == kLineFeed ? kReturn : key;
}

int awaitLineKey() {
  while (awaitKey()) {
    int key = readLineKey();
    if (key >= 0) return key;
  }
  return -1;
}

bool isLeadByte(uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || byte >= 0xE0; }

int getLine(char* buffer, int limit) {
  return editLine(buffer, EditMode{limit, 17, true, false, false, true});
}

int getPassword(char* buffer) { return editLine(buffer, EditMode{8, 17, false, false, true, true}); }

// The line goes to other callers (a message, a chat line, a telegram): of
// the escape sequences typed only colour stays.
int getEditLine(char* buffer) {
  editLine(buffer, EditMode{255, 3, true, true, false, false});
  return keepOnlyColourEscapes(buffer);
}

}  // namespace velt
