// A fixture for the board reader and unread search tests: the boards
// fixture (kernel on the virtual clock, channel 1 on a simulated port,
// board, mail and work directories) plus the channel's rights buffer,
// personal record and reader area, boards defined in the board list, and
// board files built byte by byte.
#pragma once

#include <cctype>
#include <cstdint>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/boards/board_reader.h"
#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/menus/menu_dispatch.h"
#include "shared/member_records.h"
#include "tests/unit/support/boards_fixture.h"

namespace velt::test {

// One message of a board built by hand: the record's fields and the text
// (followed by the attachment) in the data file.
struct Message {
  std::string title;
  std::string text;
  std::string writerId = "TARO";
  std::string writerName = "Taro";
  uint16_t flags = 0;
  uint16_t replyTo = 0;
  std::string fileName;
  std::string file;  // attachment bytes (hasFile is set when fileName is not empty)
  uint16_t downloads = 0;
  uint8_t stamp[7] = {96, 3, 15, 5, 10, 20, 30};  // year - 1900, month, day, weekday, h, m, s
};

// The numbers of the headers shown, in order; 0 for "no unread message".
inline std::vector<int> headerNumbers(const std::string& out) {
  std::vector<int> found;
  const std::string none = "未読ファイルはありません.";
  for (size_t at = 0; at < out.size(); ++at) {
    if (out.compare(at, none.size(), none) == 0) {
      found.push_back(0);
      at += none.size() - 1;
      continue;
    }
    if (out[at] != '[' || at + 1 >= out.size() || !std::isdigit(static_cast<unsigned char>(out[at + 1])))
      continue;
    size_t p = at + 1;
    int n = 0;
    while (p < out.size() && std::isdigit(static_cast<unsigned char>(out[p]))) n = n * 10 + (out[p++] - '0');
    if (p < out.size() && out[p] == '/') found.push_back(n);
  }
  return found;
}

class ReaderFixture : public BoardsFixture {
 protected:
  uint8_t rightsBuffer[128] = {};
  PersonalRecord personal{};
  uint8_t readerArea[100] = {};
  int result = -99;

  void SetUp() override {
    BoardsFixture::SetUp();
    ChannelContext& ch = channels[1];
    ch.rights = rightsBuffer;
    ch.userData = &personal;
    ch.readerContext = readerArea;
    // Chosen from menu 1: a fresh visit.
    ch.menu = 5;
    ch.prevMenu = 1;
    menuSlots.assign(16, MenuEntry{});
    setMailboxHooks(MailboxHooks{});
  }

  void TearDown() override {
    menuSlots.clear();
    setMailboxHooks(MailboxHooks{});
    BoardsFixture::TearDown();
  }

  // Board b in the board list (path 1) and the level's rights word for it.
  void defineBoard(int b, const std::string& base, const std::string& name, uint16_t opMask, uint16_t rights) {
    BoardEntry& e = boardList[static_cast<size_t>(b)];
    e = BoardEntry{};
    std::memcpy(e.baseName, base.data(), base.size());
    std::memcpy(e.boardName, name.data(), name.size());
    e.opMask = opMask;
    rightsBuffer[2 * b] = static_cast<uint8_t>(rights & 0xFF);
    rightsBuffer[2 * b + 1] = static_cast<uint8_t>(rights >> 8);
  }

  std::string indexFile(const std::string& base) const { return boardDir + base + ".IDX"; }
  std::string dataFile(const std::string& base) const { return boardDir + base + ".BBS"; }

  static RawRecord rawOf(const Message& m, uint32_t offset) {
    RawRecord r;
    r.title = m.title;
    r.writerId = m.writerId;
    r.writerName = m.writerName;
    r.flags = m.flags;
    r.replyTo = m.replyTo;
    r.textOffset = offset;
    r.textLength = static_cast<uint32_t>(m.text.size());
    r.downloads = m.downloads;
    std::memcpy(r.stamp, m.stamp, sizeof r.stamp);
    if (!m.fileName.empty()) {
      r.flags |= 0x0010;
      r.fileName = m.fileName;
      r.fileLength = static_cast<uint32_t>(m.file.size());
    }
    return r;
  }

  // Writes base.IDX and base.BBS with the messages, in order.
  void buildBoard(const std::string& base, const std::vector<Message>& messages) {
    Bytes index, data;
    for (const Message& m : messages) {
      index += rawOf(m, static_cast<uint32_t>(data.size())).bytes();
      data += m.text + m.file;
    }
    writeFile(indexFile(base), index);
    writeFile(dataFile(base), data);
  }

  // n messages titled "msg <k>" with the text "text <k>\r\n".
  static std::vector<Message> numbered(int n) {
    std::vector<Message> out;
    for (int k = 1; k <= n; ++k) {
      Message m;
      m.title = "msg " + std::to_string(k);
      m.text = "text " + std::to_string(k) + "\r\n";
      out.push_back(m);
    }
    return out;
  }

  // Runs body on channel 1 with the input waiting; the line's output.
  std::string runWith(const std::string& input, std::function<void()> body) {
    sim.clearLogs();
    deliverInput(input);
    std::string out = runOnChannel1(std::move(body));
    if (std::getenv("READER_DUMP")) std::fprintf(stderr, "%s\n", ::testing::PrintToString(out).c_str());
    return out;
  }

  // The reader on board b (menu kind 2) with the input waiting.
  std::string readBoardWith(int b, const std::string& input) {
    return runWith(input, [this, b] { result = readBoard(b); });
  }

  static std::vector<int> headers(const std::string& out) { return headerNumbers(out); }

  Bytes indexBytes(const std::string& base) const { return readFile(indexFile(base)); }
  size_t recordsIn(const std::string& base) const { return indexBytes(base).size() / 128; }
  std::string titleOf(const std::string& base, size_t k) const {
    Bytes b = indexBytes(base);
    if (b.size() < (k + 1) * 128) return "";
    std::string t = b.substr(k * 128, 51);
    return t.substr(0, t.find('\0'));
  }
  uint16_t flagsOf(const std::string& base, size_t k) const { return field16(indexBytes(base), k, kOffFlags); }
};

}  // namespace velt::test
