// The task kernel: one task per channel plus the clock task, switched
// round-robin. Tasks are coroutines on their own stacks inside one thread, so
// exactly one task runs at a time and code between two switch points is never
// interleaved with another task (that is what "interrupts disabled" means
// here). A task is switched out only at an explicit switch (yield,
// sleepTicks, pollWait, a lock wait), after an operating-system call, or at a
// preemption point once a tick has come and gone since it was switched in.
//
// When every ready task is only polling, the kernel sleeps in the reactor
// until the next tick or an I/O event, so an idle host costs nearly nothing.
// While tasks are busy, every switch runs the reactor's services and the
// descriptors are looked at without waiting (see lookAtDevices).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "host/core/task_switch.h"
#include "platform/reactor.h"
#include "platform/tick_source.h"

namespace velt {

class TaskKernel {
 public:
  static constexpr int kMaxTasks = 20;
  static constexpr size_t kDefaultStack = 1u << 20;
  // How long after a send awaitAnswer waits without sleeping: longer than a
  // short block's round trip between two programs on one machine, short
  // enough that on a slow link each answer's wait costs little processor
  // time.
  static constexpr uint64_t kAnswerWaitMicros = 200;

  TaskKernel(platform::TickSource& ticks, platform::Reactor& reactor);
  ~TaskKernel();
  TaskKernel(const TaskKernel&) = delete;
  TaskKernel& operator=(const TaskKernel&) = delete;

  // 0 done, 1 already kMaxTasks tasks, 2 no memory for the stack.
  int createTask(std::function<void()> entry, size_t stackSize = kDefaultStack);
  // 0 done, -1 already started. The caller continues as task 0.
  int startKernel();
  // 0 done, -1 not started. Afterwards only the caller runs.
  int stopKernel();

  // A wake test of sleepUntil: true once the task has something to do.
  using WakeTest = bool (*)(int argument);

  void yield();
  void sleepTicks(uint16_t n);
  // sleepTicks(n) that also ends as soon as ready(argument) holds: the
  // kernel asks every time it has looked at the devices, so a task waiting
  // for input runs as soon as the input is there, and n is only the longest
  // wait. Task 0 returns after one round, as with sleepTicks.
  void sleepUntil(uint16_t n, WakeTest ready, int argument);
  void pollWait(uint16_t n);
  // The running task has sent what its peer answers at once (a transfer
  // block, an acknowledgement): for the next kAnswerWaitMicros its
  // awaitAnswer() waits without sleeping.
  void expectAnswer();
  // yield() for a task waiting for that answer: when every task waits, the
  // kernel looks at the devices again without sleeping (yielding the
  // processor between looks) until the answer comes or the expected time
  // is over; after that it is a plain yield. Waking a sleeping process
  // takes longer on many machines than a short block's round trip on a
  // local link, so a lock-step transfer would otherwise pay it at every
  // block.
  void awaitAnswer();
  void kernelLock();
  void kernelUnlock();
  // Lets a tick preempt the running task here (long loops call it).
  void preemptPoint();
  // The switch that ends every operating-system call.
  void afterOsCall();

  uint16_t currentTask() const { return currentTask_; }
  uint16_t taskCount() const { return taskCount_; }
  uint16_t tickCount() const { return tickCount_; }
  uint16_t vsyncErrors() const { return vsyncErrors_; }
  int16_t waitTicks(int task) const { return waitTicks_[task]; }
  uint16_t deferredTicks() const { return deferredTicks_; }
  bool running() const { return running_; }
  platform::Reactor& reactor() { return reactor_; }

  // The kernel whose tasks are running (nullptr before startKernel).
  static TaskKernel* active() { return active_; }

 private:
  struct Task {
    TaskContext context;
    void* stack = nullptr;       // the mapping, guard page included
    size_t stackSize = 0;
    void* stackBottom = nullptr;  // the usable part above the guard page
    size_t stackUsable = 0;
    std::function<void()> entry;
    bool started = false;
    bool finished = false;
    void* fakeStack = nullptr;  // AddressSanitizer's bookkeeping for this stack
  };

  static void taskStart(void* kernel);
  void runCurrent();
  // Why the running task gives up the processor.
  enum class Switch {
    Poll,   // yield: a look that found nothing; it wants to run again soon (a yield loop)
    Wait,   // pollWait: a look that found nothing; its wait counter is set
    Sleep,  // sleepTicks, sleepUntil: it goes to sleep (counts as progress)
    Busy,   // after an OS call, a preemption: it has more to do (progress)
  };
  void switchTask(Switch why);
  void transferTo(uint16_t next);
  uint16_t chooseNext() const;
  bool zeroOutOfRound() const;
  // The next task closes or wraps the round (task 0, or back to the start).
  bool roundEnds() const;
  bool allReadyTasksIdle() const;
  uint64_t ticksUntilNeeded() const;
  void processTicks();
  bool aLineTaskPolls() const;
  bool aTaskSleepsUntilReady() const;
  bool aTaskAwaitsAnswer() const;
  bool waiterLookDue();
  void lookAtDevices(bool moved);
  void wakeWaiters();
  void unwindTasks();

  platform::TickSource& ticks_;
  platform::Reactor& reactor_;
  std::array<Task, kMaxTasks> tasks_{};
  std::array<int16_t, kMaxTasks> waitTicks_{};
  std::array<bool, kMaxTasks> polling_{};
  // Until when (elapsedMicros) a task's answer is expected, and whether the
  // task is in awaitAnswer within that time.
  std::array<uint64_t, kMaxTasks> answerDueUntil_{};
  std::array<bool, kMaxTasks> awaitingAnswer_{};
  struct Wake {
    WakeTest ready = nullptr;
    int argument = 0;
  };
  std::array<Wake, kMaxTasks> wake_{};
  uint16_t taskCount_ = 1;
  uint16_t currentTask_ = 0;
  uint16_t tickCount_ = 0;
  uint16_t vsyncErrors_ = 0;
  uint16_t deferredTicks_ = 0;
  bool locked_ = false;
  bool running_ = false;
  bool installed_ = false;
  bool unwinding_ = false;
  bool zeroWaits_ = false;  // task 0 is inside pollWait
  uint64_t lastTicks_ = 0;
  uint64_t lastPollTick_ = 0;
  static constexpr uint64_t kWaiterLookMicros = 1000;
  uint64_t lastLookMicros_ = 0;  // the last end-of-round look
  uint64_t switchedInAt_ = 0;  // tick count (64-bit) when the current task was switched in
  unsigned idleStreak_ = 0;
  const void* mainStackBottom_ = nullptr;  // for AddressSanitizer's stack switching
  size_t mainStackSize_ = 0;
  uint16_t switchedFrom_ = 0;
  static TaskKernel* active_;
};

// Owner lock: 0 free, otherwise the holder's task number + 1.
struct OwnerLock {
  uint16_t word = 0;
};
// Shared/exclusive lock: 0 free, n > 0 sharers, -1 exclusive.
struct SharedLock {
  int16_t word = 0;
};

// Operations on the running kernel; before the kernel starts (and after it
// stops) the switches return at once and the task number is 0.
void yield();
void sleepTicks(uint16_t n);
void sleepUntil(uint16_t n, TaskKernel::WakeTest ready, int argument);
void pollWait(uint16_t n);
void expectAnswer();
void awaitAnswer();
void preemptPoint();
// Lets the other tasks and the devices have their turn now; the caller has
// more to do at once (the switch after an operating-system call).
void passTurn();
uint16_t currentTask();
uint16_t tickCount();

void ownerLock(OwnerLock& lock);
void ownerUnlock(OwnerLock& lock);
int tryExclusive(SharedLock& lock);
void releaseExclusive(SharedLock& lock);
int tryShared(SharedLock& lock);
void releaseShared(SharedLock& lock);

// Holds an owner lock for a scope.
class OwnerGuard {
 public:
  explicit OwnerGuard(OwnerLock& lock) : lock_(lock) { ownerLock(lock_); }
  ~OwnerGuard() { ownerUnlock(lock_); }
  OwnerGuard(const OwnerGuard&) = delete;
  OwnerGuard& operator=(const OwnerGuard&) = delete;

 private:
  OwnerLock& lock_;
};

}  // namespace velt
