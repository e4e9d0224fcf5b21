// Switching between task stacks inside one thread. Only what a function call
// must keep is saved (the callee-saved registers and the floating-point
// control words), and the signal mask is left alone: a switch is a few
// instructions and no system call. The host never changes the signal mask
// per task, so there is nothing of it to carry from one task to another.
#pragma once

#include <cstddef>

#if !defined(__x86_64__)
#include <ucontext.h>
#endif

namespace velt {

struct TaskContext {
#if defined(__x86_64__)
  void* stackPointer = nullptr;  // where the saved registers of a switched-out task lie
#else
  ucontext_t context{};
  void (*entry)(void*) = nullptr;
  void* argument = nullptr;
#endif
};

using TaskEntry = void (*)(void* argument);

// Makes `context` start entry(argument) on the stack [base, base + size) at
// its first switch-in. The entry must never return.
void prepareTaskContext(TaskContext& context, void* base, size_t size, TaskEntry entry, void* argument);

// Saves the running code's state in `from` and continues where `to` left off.
void switchTaskContext(TaskContext& from, TaskContext& to);

}  // namespace velt
