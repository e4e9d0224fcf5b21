// waitForCall: the line task's wait between calls.
#include "host/core/byte_io.h"
#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/core/kernel.h"
#include "host/core/line_task.h"
#include "host/core/modem_dialogue.h"
#include "host/serial/serial_driver.h"

namespace velt {

namespace {

constexpr int kStateWaiting = 3;
constexpr int kStateStopped = 4;
constexpr int kStateRinging = 6;
constexpr int kStateConnected = 7;
constexpr uint16_t kWaitPollTicks = 25;
constexpr int kNoHour = 25;  // an impossible hour: the first pass always examines the timer

// The working data of one wait.
struct CallWait {
  char line[kModemLineMax + 1] = {};
  int fill = 0;
  int state = kStateWaiting;
  bool refresh = true;
  int lastHour = kNoHour;
  bool ringing = false;
};

bool answerTimerForbids(const ChannelContext& ch, int hour) {
  if (!(ch.lineOptions & kLineTimer)) return false;
  if (hour < 0 || hour >= 24) return false;
  return env.answerTimer[hour] & 1;
}

// At the first pass of each hour: "停止中" while the timer forbids answering.
void examineTimer(const ChannelContext& ch, CallWait& w) {
  int hour = clockStamp[4];
  if (hour == w.lastHour) return;
  w.lastHour = hour;
  int state = answerTimerForbids(ch, hour) ? kStateStopped : kStateWaiting;
  if (state != w.state) {
    w.state = state;
    w.refresh = true;
  }
}

// A ring is answered once, at its beginning, and only by lines whose modem
// does not answer by itself.
void watchRing(const ChannelContext& ch, int port, CallWait& w) {
  bool ciOn = portRing(port) == 0;
  if (w.ringing) {
    if (!ciOn) w.ringing = false;
    return;
  }
  if (!ciOn) return;
  if ((ch.lineOptions & kLineManualAnswer) && w.state != kStateStopped) {
    setLineState(kStateRinging);
    putString("ata\r");
  }
  w.ringing = true;
}

// Takes one waiting byte. Returns true when the call begins.
bool takeByte(ChannelContext& ch, CallWait& w) {
  int c = readKey();
  if (c < 0) return false;
  if (c != '\r' && c != '\n') {
    if (w.fill < kModemLineMax) w.line[w.fill++] = static_cast<char>(c);
    return false;
  }
  // On a direct cable the first line end starts the call, whatever came
  // before it; modem text is not interpreted there.
  if (ch.lineOptions & kLineDirectCable) return true;
  w.line[w.fill] = 0;
  if (interpretModemLine(w.line, w.fill)) w.refresh = true;
  if (ch.statusFlags & kStatusOnLine) return true;
  w.fill = 0;
  return false;
}

}  // namespace

void waitForCall() {
  ChannelContext& ch = ownChannel();
  int port = currentTask() - 1;
  bool direct = ch.lineOptions & kLineDirectCable;
  // A caller whose call the modem took while it was being set up (see
  // modemInit) is on line already.
  if (!direct && (ch.statusFlags & kStatusOnLine)) {
    setLineState(kStateConnected);
    return;
  }
  ch.statusFlags &= static_cast<uint16_t>(~kStatusOnLine);
  CallWait w;
  for (;;) {
    UsartPort* device = portDevice(port);
    // A modem whose device came back (an adapter plugged in again) has
    // forgotten its set-up.
    if (!direct && device && device->takeRenewed()) {
      modemInit();
      if (ch.statusFlags & kStatusOnLine) break;
      w.refresh = true;
    }
    // The answer timer and the ring indicator concern modem lines only.
    if (!direct) {
      examineTimer(ch, w);
      watchRing(ch, port, w);
    }
    if (keyReady()) {
      if (takeByte(ch, w)) break;
      preemptPoint();  // a long burst of bytes still lets the other tasks run
      continue;
    }
    if (w.refresh) {
      setLineState(w.state);
      w.refresh = false;
    }
    // Nothing left to read, in the ring or in the device (a NO CARRIER has
    // been acted on), and nothing left to send (the last call's final
    // bytes, the modem set-up): the line learns that the host is done with
    // the last call and waits for the next one. Bytes still in the ring
    // would go to the next caller.
    if (device && !(portStatus(port) & kRxRdy) && portTxRoom(port) == kRingSize) device->readyForCall();
    sleepTicks(kWaitPollTicks);
  }
  setLineState(kStateConnected);
}

}  // namespace velt
