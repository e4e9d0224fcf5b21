// The per-channel notice queues: telegrams and mail-arrival notes wait here
// while their caller is busy and are shown when the caller next waits for
// input.
#include <cstring>

#include "host/core/channel.h"
#include "host/terminal/channel_io.h"

namespace velt {

void queueNotice(int channel, const char* text) {
  if (channel < 0 || channel >= kMaxChannels) return;
  OwnerGuard guard(noticeLock);
  ChannelContext& ch = channels[channel];
  for (const char* p = text; *p; ++p) {
    if (ch.noticeCount >= kNoticeQueueSize) break;  // a full queue drops the rest
    ch.noticeQueue[ch.noticeCount++] = static_cast<uint8_t>(*p);
  }
}

void flushNotices() {
  // The queue is taken out under the lock and shown after it: showing waits
  // while the caller's line is full, and a caller whose terminal takes
  // nothing (a paused serial terminal) would otherwise keep the lock, and
  // with it every other caller's telegrams and key waits, for as long.
  uint8_t waiting[kNoticeQueueSize];
  uint16_t count = 0;
  {
    OwnerGuard guard(noticeLock);
    ChannelContext& ch = ownChannel();
    count = ch.noticeCount;
    std::memcpy(waiting, ch.noticeQueue, count);
    ch.noticeCount = 0;
  }
  if (count == 0) return;
  // The queue is the caller's own, so it is written with the waiting output:
  // a ring that happens to be full must not swallow a telegram.
  colour(kAttrYellow);
  putString("\r\n\x07メッセージが届きました.\r\n");
  putBlock(waiting, count);
  colour(kAttrNone);
}

void clearNotices() {
  OwnerGuard guard(noticeLock);
  ownChannel().noticeCount = 0;
}

}  // namespace velt
