// The keyword search (F): up to five keys, each found anywhere in a
// message's title or attachment name without regard to ASCII case.
#include "host/boards/board_reader_internal.h"
#include "host/core/channel.h"
#include "host/terminal/channel_io.h"
#include "shared/fixed_string.h"

namespace velt::reader {

namespace {

constexpr int kKeyLimit = 8;

}  // namespace

// Every byte from 'a' to 'z' is folded, the second bytes of double-byte
// characters too: keys and texts are folded alike, so a key still finds
// itself, at the price of a rare extra match inside a kanji.
std::string foldForSearch(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  return out;
}

bool matchesKeys(const MessageRecord& record, const SearchKeys& keys) {
  std::string text = fixedString(record.title) + '\x01' + fixedString(record.fileName);
  text = foldForSearch(text);
  for (int i = 0; i < keys.count; ++i)
    if (text.find(keys.keys[i]) != std::string::npos) return true;
  return false;
}

void keywordSearch(const Visit& visit) {
  ChannelContext& ch = ownChannel();
  colourLine("検索キーを入力してください.", kAttrGreen);
  colourLine("リターンのみで終了", kAttrYellow);
  SearchKeys keys;
  while (keys.count < 5 && ch.endFlags == 0) {
    colourPrompt("Key:", kAttrCyan);
    inputField(kKeyLimit);
    char key[kKeyLimit + 1] = {};
    getLine(key, kKeyLimit);
    if (key[0] == 0) break;
    keys.keys[keys.count++] = foldForSearch(key);
  }
  if (ch.endFlags != 0) return;
  if (keys.count == 0) {
    showError(kErrAbandoned);
    return;
  }
  pagedLine("スペースキーで中断.");
  const ReaderContext& c = visit.context;
  if (c.count == 0) return;
  uint32_t first = c.argument >= 1 && c.argument <= c.count ? c.argument : c.count;
  listTitles(visit, first, -1, keys);
}

}  // namespace velt::reader
