// The mail background job: every inbox first, then every sent list, so that
// the inbox numbers the first pass writes into sent lists are the ones the
// second pass follows.
#include "host/boards/mail_job.h"

#include <cstdio>

#include "host/boards/compaction.h"
#include "host/core/background_jobs.h"
#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/core/kernel.h"
#include "host/terminal/channel_io.h"

namespace velt {

uint16_t mailBgMember = 0;
uint8_t mailBgPhase = 0;

namespace {

constexpr int kEscape = 0x1B;

enum class Step { Done, GaveWay, Stopped };

// One phase from mailBgMember up to the member limit.
Step runPhase(BackgroundJob& job, CompactResult (*compact)(uint16_t)) {
  for (uint32_t n = mailBgMember; n < env.maxMembers; ++n) {
    mailBgMember = static_cast<uint16_t>(n);
    if (monitorChannel == 0) {
      char text[24];
      std::snprintf(text, sizeof text, "\x1b[6;24H%4u", static_cast<unsigned>(n));
      consolePutString(text);
    }
    if (systemFlags & kSysCallWaiting) {
      job.state = JobState::Idle;  // give way; resume at this member later
      return Step::GaveWay;
    }
    if (keyReady() && readKey() == kEscape) return Step::Stopped;
    compact(static_cast<uint16_t>(n));
  }
  return Step::Done;
}

}  // namespace

void mailJobWork(BackgroundJob& job) {
  consolePutString("\x1b[6;52H[ESC]でBG中断");
  // A fresh run first finishes what a stopped host left half done, in every
  // mailbox, before any link is followed.
  if (mailBgPhase == 0 && mailBgMember == 0) recoverMailStores();
  if (mailBgPhase == 0) {
    if (runPhase(job, &compactInbox) != Step::Done) return;
    mailBgMember = 0;
    mailBgPhase = 1;
  }
  if (runPhase(job, &compactSentList) != Step::Done) return;
}

void mailJobReset() {
  mailBgMember = 0;
  mailBgPhase = 0;
}

void installMailJob() {
  jobWork.mail = &mailJobWork;
  jobWork.mailReset = &mailJobReset;
  recoverMessageStores();
}

}  // namespace velt
