#include "host/core/kernel.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <exception>

#include "platform/os_call.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#define VELT_ASAN 1
#endif

namespace velt {

TaskKernel* TaskKernel::active_ = nullptr;

namespace {

// Thrown inside a task to unwind its stack when the kernel is destroyed.
struct TaskUnwind {};

void osCallHook() {
  if (TaskKernel* k = TaskKernel::active()) k->afterOsCall();
}

}  // namespace

TaskKernel::TaskKernel(platform::TickSource& ticks, platform::Reactor& reactor) : ticks_(ticks), reactor_(reactor) {
  lastTicks_ = ticks_.elapsedTicks();
  lastPollTick_ = lastTicks_;
  switchedInAt_ = lastTicks_;
}

TaskKernel::~TaskKernel() {
  if (running_) stopKernel();
  unwindTasks();
  for (int i = 1; i < taskCount_; ++i)
    if (tasks_[i].stack) munmap(tasks_[i].stack, tasks_[i].stackSize);
}

int TaskKernel::createTask(std::function<void()> entry, size_t stackSize) {
  if (taskCount_ >= kMaxTasks) return 1;
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t size = (stackSize + page - 1) / page * page + page;  // one guard page below
  void* mem = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mem == MAP_FAILED) return 2;
  mprotect(mem, page, PROT_NONE);
  Task& t = tasks_[taskCount_];
  t.stack = mem;
  t.stackSize = size;
  t.entry = std::move(entry);
  t.stackBottom = static_cast<char*>(mem) + page;
  t.stackUsable = size - page;
#ifdef VELT_ASAN
  // The mapping may reuse the addresses of an earlier task's stack, whose
  // frames AddressSanitizer still marks; the new task starts clean.
  __asan_unpoison_memory_region(t.stackBottom, t.stackUsable);
#endif
  prepareTaskContext(t.context, t.stackBottom, t.stackUsable, &TaskKernel::taskStart, this);
  waitTicks_[taskCount_] = 0;
  ++taskCount_;
  return 0;
}

int TaskKernel::startKernel() {
  if (installed_) return -1;
  installed_ = true;
  running_ = true;
  active_ = this;
  currentTask_ = 0;
  lastTicks_ = ticks_.elapsedTicks();
  switchedInAt_ = lastTicks_;
  platform::setOsCallHook(&osCallHook);
  return 0;
}

int TaskKernel::stopKernel() {
  if (!installed_ || !running_) return -1;
  running_ = false;
  platform::setOsCallHook(nullptr);
  if (active_ == this) active_ = nullptr;
  return 0;
}

void TaskKernel::taskStart(void* kernel) { static_cast<TaskKernel*>(kernel)->runCurrent(); }

void TaskKernel::runCurrent() {
  uint16_t me = currentTask_;
#ifdef VELT_ASAN
  {
    const void* oldBottom = nullptr;
    size_t oldSize = 0;
    __sanitizer_finish_switch_fiber(nullptr, &oldBottom, &oldSize);
    if (switchedFrom_ == 0 && !mainStackBottom_) {
      mainStackBottom_ = oldBottom;
      mainStackSize_ = oldSize;
    }
  }
#endif
  try {
    if (!unwinding_) tasks_[me].entry();
  } catch (const TaskUnwind&) {
  }
  // A task whose entry returns never becomes ready again.
  tasks_[me].finished = true;
  waitTicks_[me] = -1;
  if (unwinding_) {
    transferTo(0);
  }
  for (;;) switchTask(Switch::Sleep);
}

void TaskKernel::processTicks() {
  uint64_t now = ticks_.elapsedTicks();
  if (now <= lastTicks_) return;
  uint64_t delta = now - lastTicks_;
  lastTicks_ = now;
  tickCount_ = static_cast<uint16_t>(tickCount_ + delta);
  for (int i = 0; i < taskCount_; ++i) {
    if (waitTicks_[i] > 0)
      waitTicks_[i] = delta >= static_cast<uint64_t>(waitTicks_[i]) ? 0 : static_cast<int16_t>(waitTicks_[i] - delta);
  }
  if (locked_) deferredTicks_ = static_cast<uint16_t>(deferredTicks_ + delta);
}

// A waiting task whose wake test holds is ready again at once.
void TaskKernel::wakeWaiters() {
  for (int t = 1; t < taskCount_; ++t) {
    const Wake& w = wake_[t];
    if (w.ready != nullptr && waitTicks_[t] > 0 && w.ready(w.argument)) waitTicks_[t] = 0;
  }
}

// Task 0 closes every round, except while it sits in pollWait with time
// left on its counter: then it would only look at the counter and pass the
// turn on, so the round starts again at task 1 without it (it comes back
// once its counter runs out, or when no other task is ready).
bool TaskKernel::zeroOutOfRound() const { return zeroWaits_ && waitTicks_[0] > 0; }

uint16_t TaskKernel::chooseNext() const {
  for (uint16_t t = static_cast<uint16_t>(currentTask_ + 1); t < taskCount_; ++t)
    if (waitTicks_[t] == 0) return t;
  if (zeroOutOfRound())
    for (uint16_t t = 1; t <= currentTask_ && t < taskCount_; ++t)
      if (waitTicks_[t] == 0) return t;
  return 0;
}

bool TaskKernel::roundEnds() const {
  uint16_t next = chooseNext();
  return next == 0 || next <= currentTask_;
}

bool TaskKernel::allReadyTasksIdle() const {
  unsigned ready = zeroOutOfRound() ? 0 : 1;  // task 0 is ready unless it waits in pollWait
  for (int t = 1; t < taskCount_; ++t)
    if (waitTicks_[t] == 0) ++ready;
  return idleStreak_ >= ready;
}

// How long the process may sleep when every ready task only polls: one tick
// when a task polls in a yield loop, else until the nearest wait counter runs
// out (an I/O event ends the sleep sooner).
uint64_t TaskKernel::ticksUntilNeeded() const {
  uint64_t nearest = UINT64_MAX;
  for (int t = 0; t < taskCount_; ++t) {
    if (waitTicks_[t] == 0) {
      if (t != 0 || polling_[0]) return 1;
      continue;
    }
    if (waitTicks_[t] > 0) nearest = std::min<uint64_t>(nearest, static_cast<uint64_t>(waitTicks_[t]));
  }
  return nearest == UINT64_MAX ? 1 : nearest;
}

void TaskKernel::switchTask(Switch why) {
  if (unwinding_) {
    if (currentTask_ != 0 && std::uncaught_exceptions() == 0) throw TaskUnwind{};
    return;
  }
  if (!running_) return;
  bool progress = why == Switch::Sleep || why == Switch::Busy;
  polling_[currentTask_] = why == Switch::Poll;
  // Task 0 out of the round is not counted among the ready tasks, nor is
  // its look at its counter counted as one of theirs.
  if (progress) {
    idleStreak_ = 0;
  } else if (currentTask_ != 0 || !zeroOutOfRound()) {
    ++idleStreak_;
  }
  processTicks();
  // A line task that stops to wait lets the devices move first (see
  // lookAtDevices); what they moved may be what a task waits for, so nobody
  // sleeps before every ready task has had its turn again.
  bool moved = currentTask_ != 0 && why != Switch::Busy && reactor_.runQuickServices();
  if (moved) idleStreak_ = 0;
  wakeWaiters();
  if (allReadyTasksIdle()) {
    if (aTaskAwaitsAnswer())
      ticks_.briskWait(reactor_, ticksUntilNeeded());
    else
      ticks_.idleWait(reactor_, ticksUntilNeeded());
    processTicks();
    lastPollTick_ = lastTicks_;
    wakeWaiters();
    idleStreak_ = 0;
  } else {
    lookAtDevices(moved);
  }
  locked_ = false;
  uint16_t next = chooseNext();
  switchedInAt_ = lastTicks_;
  if (next != currentTask_) transferTo(next);
  if (unwinding_ && std::uncaught_exceptions() == 0) throw TaskUnwind{};
}

bool TaskKernel::aLineTaskPolls() const {
  for (int t = 1; t < taskCount_; ++t)
    if (waitTicks_[t] == 0 && polling_[t]) return true;
  return false;
}

bool TaskKernel::aTaskAwaitsAnswer() const {
  for (int t = 1; t < taskCount_; ++t)
    if (waitTicks_[t] == 0 && awaitingAnswer_[t]) return true;
  return false;
}

bool TaskKernel::aTaskSleepsUntilReady() const {
  for (int t = 1; t < taskCount_; ++t)
    if (waitTicks_[t] > 0 && wake_[t].ready != nullptr) return true;
  return false;
}

// A look for a task waiting for input while others keep the kernel busy: a
// caller at a prompt (sleepUntil), or a line task in a yield loop (a
// transfer waiting for its answer) beside a line whose output moves at
// every switch, so that no round ends with nothing moved. At most once per
// kWaiterLookMicros.
bool TaskKernel::waiterLookDue() {
  if (!aTaskSleepsUntilReady() && !aLineTaskPolls()) return false;
  return ticks_.elapsedMicros() - lastLookMicros_ >= kWaiterLookMicros;
}

// While some task is busy the kernel does not sleep, but the devices still
// move. When a line task stops to wait (a yield, a sleep) the reactor's
// quick services run (bytes staged in a backend go to the driver's rings,
// queued output to its descriptor; no system call of their own), so a block's
// answer leaves as soon as its task waits for the next one, and the rest of
// a block is in the ring at its next turn. A task switched out in the middle
// of its work (an OS call) goes on queueing, and the console's task 0 has
// no line of its own, so a streaming sender's output leaves in large pieces
// instead of one block at a time. The descriptors themselves are looked at
// once per tick, and at the end of a round in which the services moved
// nothing while a line task waits in a yield loop (a transfer engine waiting
// for its answer, a writer waiting for room): what it waits for is then seen
// within one round of the busy tasks, not one tick later. For a caller at a
// prompt (sleepUntil), and for a yield loop whose rounds always move
// something (another line streams), the look comes once a millisecond at
// most, whatever the services moved, so that a busy task's many small OS
// calls are not each followed by a poll and a transfer beside a streaming
// line still sees each answer within a millisecond.
void TaskKernel::lookAtDevices(bool moved) {
  bool worked;
  if (lastTicks_ != lastPollTick_) {
    // Once per tick everything moves, whoever is busy.
    lastPollTick_ = lastTicks_;
    worked = reactor_.poll(0);
  } else if (roundEnds() && ((!moved && aLineTaskPolls()) || waiterLookDue())) {
    lastLookMicros_ = ticks_.elapsedMicros();
    worked = reactor_.look();
  } else {
    return;
  }
  if (!worked) return;
  idleStreak_ = 0;
  wakeWaiters();
}

void TaskKernel::transferTo(uint16_t next) {
  uint16_t prev = currentTask_;
  switchedFrom_ = prev;
  currentTask_ = next;
  Task& from = tasks_[prev];
  Task& to = tasks_[next];
  to.started = true;
#ifdef VELT_ASAN
  const void* bottom = next == 0 ? mainStackBottom_ : to.stackBottom;
  size_t size = next == 0 ? mainStackSize_ : to.stackUsable;
  __sanitizer_start_switch_fiber(from.finished ? nullptr : &from.fakeStack, bottom, size);
#endif
  switchTaskContext(from.context, to.context);
#ifdef VELT_ASAN
  __sanitizer_finish_switch_fiber(from.fakeStack, nullptr, nullptr);
#endif
}

void TaskKernel::unwindTasks() {
  // Resume every started task once with the unwinding mark, so that its
  // stack is unwound and the objects on it are destroyed.
  if (currentTask_ != 0) return;
  unwinding_ = true;
  for (uint16_t t = 1; t < taskCount_; ++t) {
    if (tasks_[t].started && !tasks_[t].finished) transferTo(t);
  }
  unwinding_ = false;
}

void TaskKernel::yield() { switchTask(Switch::Poll); }

void TaskKernel::sleepTicks(uint16_t n) {
  waitTicks_[currentTask_] = static_cast<int16_t>(n);
  switchTask(Switch::Sleep);
}

void TaskKernel::sleepUntil(uint16_t n, WakeTest ready, int argument) {
  uint16_t me = currentTask_;
  wake_[me] = Wake{ready, argument};
  waitTicks_[me] = static_cast<int16_t>(n);
  switchTask(Switch::Sleep);
  wake_[me] = Wake{};
}

void TaskKernel::pollWait(uint16_t n) {
  waitTicks_[currentTask_] = static_cast<int16_t>(n);
  bool zero = currentTask_ == 0;
  if (zero) zeroWaits_ = true;
  do {
    switchTask(Switch::Wait);
  } while (running_ && waitTicks_[currentTask_] > 0);
  if (zero) zeroWaits_ = false;
  if (!running_) waitTicks_[currentTask_] = 0;
}

void TaskKernel::expectAnswer() { answerDueUntil_[currentTask_] = ticks_.elapsedMicros() + kAnswerWaitMicros; }

void TaskKernel::awaitAnswer() {
  uint16_t me = currentTask_;
  awaitingAnswer_[me] = ticks_.elapsedMicros() < answerDueUntil_[me];
  switchTask(Switch::Poll);
  awaitingAnswer_[me] = false;
}

void TaskKernel::kernelLock() {
  locked_ = true;
  deferredTicks_ = 0;
}

void TaskKernel::kernelUnlock() {
  locked_ = false;
  processTicks();
  if (deferredTicks_ != 0) {
    deferredTicks_ = 0;
    switchTask(Switch::Busy);
  }
}

void TaskKernel::preemptPoint() {
  if (!running_) return;
  processTicks();
  if (locked_) return;
  // The first tick after a switch only clears the "just switched" mark; the
  // second one preempts.
  if (lastTicks_ >= switchedInAt_ + 2) switchTask(Switch::Busy);
}

void TaskKernel::afterOsCall() { switchTask(Switch::Busy); }

// ---- free functions on the running kernel ----

void yield() {
  if (TaskKernel* k = TaskKernel::active()) k->yield();
}
void sleepTicks(uint16_t n) {
  if (TaskKernel* k = TaskKernel::active()) k->sleepTicks(n);
}
void sleepUntil(uint16_t n, TaskKernel::WakeTest ready, int argument) {
  if (TaskKernel* k = TaskKernel::active()) k->sleepUntil(n, ready, argument);
}
void pollWait(uint16_t n) {
  if (TaskKernel* k = TaskKernel::active()) k->pollWait(n);
}
void expectAnswer() {
  if (TaskKernel* k = TaskKernel::active()) k->expectAnswer();
}
void awaitAnswer() {
  if (TaskKernel* k = TaskKernel::active()) k->awaitAnswer();
}
void preemptPoint() {
  if (TaskKernel* k = TaskKernel::active()) k->preemptPoint();
}
void passTurn() {
  if (TaskKernel* k = TaskKernel::active()) k->afterOsCall();
}
uint16_t currentTask() {
  TaskKernel* k = TaskKernel::active();
  return k ? k->currentTask() : 0;
}
uint16_t tickCount() {
  TaskKernel* k = TaskKernel::active();
  return k ? k->tickCount() : 0;
}

void ownerLock(OwnerLock& lock) {
  while (lock.word != 0) {
    if (!TaskKernel::active()) break;  // nothing else can hold it
    yield();
  }
  lock.word = static_cast<uint16_t>(currentTask() + 1);
}
void ownerUnlock(OwnerLock& lock) { lock.word = 0; }

int tryExclusive(SharedLock& lock) {
  if (lock.word != 0) return -1;
  lock.word = -1;
  return 0;
}
void releaseExclusive(SharedLock& lock) { lock.word = 0; }
int tryShared(SharedLock& lock) {
  if (lock.word < 0) return -1;
  ++lock.word;
  return 0;
}
void releaseShared(SharedLock& lock) { --lock.word; }

}  // namespace velt
