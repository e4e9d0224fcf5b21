#include "host/core/line_task.h"

#include <cstring>
#include <string>

#include "host/core/byte_io.h"
#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/core/idle_member.h"
#include "host/core/kernel.h"
#include "host/core/modem_dialogue.h"
#include "host/core/open_channels.h"
#include "host/serial/serial_driver.h"
#include "platform/event_log.h"

namespace velt {

namespace {

constexpr uint16_t kClockWaitTicks = 11;

// The event log's line for a call that has just come in: the speed the
// modem reported (the line note after CONNECT), or the line's own bit rate
// on a direct cable, and the caller's address on a network line.
void logCallStart(const ChannelContext& ch, int channel) {
  std::string speed = ch.lineNote ? std::string(ch.lineNote) : std::string();
  if (speed.empty()) speed = std::to_string(lineBitRate(channel));
  std::string detail = "speed=" + speed;
  std::string peer = linePeerAddress(channel);
  if (!peer.empty()) detail += " peer=" + peer;
  platform::logEvent(channel, "call", detail);
}

// An auto line has asked the caller's terminal for its character set: the
// console shows the answer after the connection speed, the access log keeps
// it with the note, and the event log has a line of its own.
void showCallNote(int channel) {
  std::string note = lineCallNote(channel);
  if (note.empty()) return;
  const char* buffer = ownChannel().lineNoteBuffer;
  std::string text(buffer, strnlen(buffer, kLineNoteChars));
  if (!text.empty()) text += ' ';
  text += note;
  setLineNote(text.c_str(), text.size());
  platform::logEvent(channel, "charset", note);
}

}  // namespace

void lineTaskStart() {
  ChannelContext& ch = ownChannel();
  bindIdleMember();
  modemInit();
  ch.lineNote = ch.lineNoteBuffer;
  setLineState(3);
  while (!(systemFlags & kSysClockRunning)) sleepTicks(kClockWaitTicks);
}

void lineCycle(CallRunner call) {
  ChannelContext& ch = ownChannel();
  int port = currentTask() - 1;
  waitForCall();
  logCallStart(ch, currentTask());
  resetIdle();
  showCallNote(currentTask());
  if (ch.lineOptions & kLineDirectCable) {
    call();
    // On a cable the next call begins at the first line end, whatever came
    // before it: what this caller typed and the call did not read must not
    // be it.
    portDiscardInput(port);
  } else {
    // Output still queued when the caller hangs up is thrown away, so the
    // call's last writes never wait for room on a dead line.
    dropOnCarrierLoss(port);
    call();
    setLineState(8);
    hangUp();
    keepOnCarrierLoss(port);
    // The bytes still waiting here are read as modem text (NO CARRIER makes
    // the line initialise its modem again); the next call begins only after
    // the next CONNECT, and the modem drops a caller's unread bytes itself.
  }
  // Whether anyone logged in makes no difference: the line is hung up and
  // waits again either way.
  clearLineNote();
}

void runLineTask(CallRunner call) {
  lineTaskStart();
  for (;;) lineCycle(call);
}

}  // namespace velt
