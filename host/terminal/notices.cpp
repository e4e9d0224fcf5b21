// The per-channel notice queues: telegrams and mail-arrival notes wait here
// while their caller is busy and are shown when the caller next waits for
// input.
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
  OwnerGuard guard(noticeLock);
  ChannelContext& ch = ownChannel();
  if (ch.noticeCount == 0) return;
  // The queue is the caller's own, so it is written with the waiting output:
  // a ring that happens to be full must not swallow a telegram.
  colour(kAttrYellow);
  putString("\r\n\x07メッセージが届きました.\r\n");
  putBlock(ch.noticeQueue, ch.noticeCount);
  ch.noticeCount = 0;
  colour(kAttrNone);
}

void clearNotices() {
  OwnerGuard guard(noticeLock);
  ownChannel().noticeCount = 0;
}

}  // namespace velt
