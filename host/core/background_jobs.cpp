#include "host/core/background_jobs.h"

#include <string>

#include "host/core/channel.h"
#include "host/core/console_screen.h"
#include "host/core/host_env.h"
#include "host/core/kernel.h"
#include "platform/dos_file.h"
#include "platform/event_log.h"

namespace velt {

JobWork jobWork;

namespace {

void endAtOnce(BackgroundJob&) {}

void dayChangeWork(BackgroundJob& job) { (jobWork.dayChange ? jobWork.dayChange : endAtOnce)(job); }
void mailWork(BackgroundJob& job) { (jobWork.mail ? jobWork.mail : endAtOnce)(job); }
void mailReset() {
  if (jobWork.mailReset) jobWork.mailReset();
}
void wallTrimWork(BackgroundJob& job) { (jobWork.wallTrim ? jobWork.wallTrim : endAtOnce)(job); }
void boardPurgeWork(BackgroundJob& job) { (jobWork.boardPurge ? jobWork.boardPurge : endAtOnce)(job); }
void boardPurgeReset() {
  if (jobWork.boardPurgeReset) jobWork.boardPurgeReset();
}

// The jobs in the order the console loop serves them.
BackgroundJob dayChangeJob{kSysDayChangeJob, &dayChangeWork, nullptr, "access-trim"};
BackgroundJob mailJob{kSysMailJob, &mailWork, &mailReset, "mail"};
BackgroundJob saveJob{kSysSaveJob, &saveJobWork, nullptr};
BackgroundJob wallTrimJob{kSysWallTrimJob, &wallTrimWork, nullptr, "wall-trim"};
BackgroundJob boardPurgeJob{kSysBoardJob, &boardPurgeWork, &boardPurgeReset, "board-purge"};

void logJob(const BackgroundJob& job, const char* what) {
  if (job.logName) platform::logEvent(0, "job", std::string("name=") + job.logName + " " + what);
}

}  // namespace

void bgFrame(BackgroundJob& job) {
  if (tryExclusive(maintenanceLock) == 0) {
    job.state = JobState::Running;
    setLineState(2);  // BG動作
    // The work may take seconds and draws nothing of the table: the
    // operator sees the new label before it starts.
    if (redrawCount != 0) drawChannelTable();
    job.work(job);
    releaseExclusive(maintenanceLock);
  }
  switch (job.state) {
    case JobState::Idle:
      setLineState(1);  // BG待機
      job.state = JobState::Waiting;
      logJob(job, "waiting");
      break;
    case JobState::Running:
      setLineState(0);  // 動作中
      logJob(job, "done");
      systemFlags &= static_cast<uint16_t>(~job.requestBit);
      if (job.resetPosition) job.resetPosition();
      job.state = JobState::Idle;
      break;
    case JobState::Waiting:
      break;
  }
}

void logSaveFailed(const char* fileName) {
  platform::logEvent(platform::kHostEvent, "error", std::string("cannot write ") + fileName + dos::failureNote());
}

void saveJobWork(BackgroundJob&) {
  dos::clearFailure();
  if (saveVeltLog(env.dataFile(kVeltLogFile), veltLog) != 0) logSaveFailed(kVeltLogFile);
  bool saved = false;
  {
    OwnerGuard guard(memberListLock);
    dos::clearFailure();
    saved = memberList.saveMembers(env.dataFile(kUserIdFile)) == 0;
    if (!saved) logSaveFailed(kUserIdFile);
  }
  // A member list that could not be written (a full disk) stays marked as
  // changed, so that the stop writes it once there is room again.
  systemFlags &= static_cast<uint16_t>(~kSysSaveJob);
  if (saved) systemFlags &= static_cast<uint16_t>(~kSysMembersChanged);
}

void runBackgroundJobs() {
  for (BackgroundJob* job : {&dayChangeJob, &mailJob, &saveJob, &wallTrimJob})
    if (systemFlags & job->requestBit) bgFrame(*job);
  // The board purge runs after the others when it is installed; otherwise
  // its request is simply cleared.
  if (!(systemFlags & kSysBoardJob)) return;
  if (jobWork.boardPurge)
    bgFrame(boardPurgeJob);
  else
    systemFlags &= static_cast<uint16_t>(~kSysBoardJob);
}

}  // namespace velt
